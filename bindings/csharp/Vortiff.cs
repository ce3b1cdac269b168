// Vortiff for .NET: the library's three functions declared for P/Invoke, and a
// small safe layer over them.
//
//     var (header, palette, bits) = Vortiff.Read("scan.tif");
//     Bitmap small = Vortiff.Read("scan.tif", reduction: 4);
//     Bitmap part = Vortiff.Read("scan.tif", window: new Window(100, 50, 499, 349));
//     foreach (Bitmap band in Vortiff.ReadBands("huge.tif", 1 << 20)) { ... }
//     Vortiff.Store("copy.tif", part, lzw: true);
//
// Every failure throws VortiffException, which carries the library's status
// by name and number. The library keeps module-wide state: one call at a time
// in a process, never from inside a progress callback. On Windows the DLL is
// Vortiff.dll (32-bit x86 for 32-bit processes); on Linux, map "Vortiff" to
// libvortiff.so (for Mono a <dllmap> in the application's .config file).
using System;
using System.Collections.Generic;
using System.Runtime.ExceptionServices;
using System.Runtime.InteropServices;

namespace VortiffBinding
{
    /// <summary>The result of ReadTIFF and StoreTIFF.</summary>
    public enum Status : uint
    {
        StatusOk = 0,
        StatusFieldConflict = 1,
        StatusShortTransfer = 2,
        StatusNoMemory = 3,
        StatusUnsupported = 4,
        StatusMalformed = 5,
        StatusDataExhausted = 6,
        StatusBadCodeStream = 7,
        StatusOpenFailed = 10,
        StatusBadReduction = 11,
        StatusWrongSequence = 12,
        StatusModeRefused = 13,
        StatusBufferTooSmall = 14,
        StatusPartMismatch = 15,
        StatusBadStoreMode = 16,
        StatusGroup3Fax = 17,
        StatusGroup4Fax = 18,
        StatusPredictorReduced = 19,
        StatusImageTooLarge = 20,
        StatusCancelled = 30,
        StatusMoreToCome = 100,
        StatusCloseRequest = 200, // internal: a call with a null header returns 0
    }

    /// <summary>ReadTIFF modes.</summary>
    public enum ReadMode : uint
    {
        ModeQuery = 0,
        ModeTopDown = 1,
        ModeBottomUp = 2,
        ModeNextBand = 3,
        ModeWindow = 4,
    }

    /// <summary>StoreTIFF modes: compression, and whether more parts follow.</summary>
    public enum StoreMode : uint
    {
        Uncompressed = 0,
        Lzw = 1,
        UncompressedMoreParts = 100,
        LzwMoreParts = 101,
    }

    [StructLayout(LayoutKind.Explicit, Size = 4)]
    public struct DotRange
    {
        [FieldOffset(0)] public ushort Low;
        [FieldOffset(2)] public ushort High;
    }

    /// <summary>TIFFExtraInfo: 20 bytes, filled by a read, passed by value (five slots) to a store.</summary>
    [StructLayout(LayoutKind.Explicit, Size = 20)]
    public struct ExtraInfo
    {
        [FieldOffset(0)] public byte Separated;
        [FieldOffset(1)] public byte Reserved;
        [FieldOffset(2)] public DotRange DotRange0;
        [FieldOffset(6)] public DotRange DotRange1;
        [FieldOffset(10)] public DotRange DotRange2;
        [FieldOffset(14)] public DotRange DotRange3;
        [FieldOffset(18)] public ushort Predictor;

        public const int DotRangeCount = 4;
    }

    /// <summary>The 40-byte Windows BITMAPINFOHEADER.</summary>
    [StructLayout(LayoutKind.Explicit, Size = 40)]
    public struct BitmapInfoHeader
    {
        [FieldOffset(0)] public uint biSize;
        [FieldOffset(4)] public int biWidth;
        [FieldOffset(8)] public int biHeight;
        [FieldOffset(12)] public ushort biPlanes;
        [FieldOffset(14)] public ushort biBitCount;
        [FieldOffset(16)] public uint biCompression;
        [FieldOffset(20)] public uint biSizeImage;
        [FieldOffset(24)] public int biXPelsPerMeter;
        [FieldOffset(28)] public int biYPelsPerMeter;
        [FieldOffset(32)] public uint biClrUsed;
        [FieldOffset(36)] public uint biClrImportant;
    }

    /// <summary>One colour-table entry, as it follows the header.</summary>
    [StructLayout(LayoutKind.Explicit, Size = 4)]
    public struct RgbQuad
    {
        [FieldOffset(0)] public byte rgbBlue;
        [FieldOffset(1)] public byte rgbGreen;
        [FieldOffset(2)] public byte rgbRed;
        [FieldOffset(3)] public byte rgbReserved;
    }

    /// <summary>The host's progress callback: the share done; return 0 to stop (StatusCancelled).</summary>
    [UnmanagedFunctionPointer(CallingConvention.StdCall)]
    public delegate byte ProgressCallback(float fraction);

    /// <summary>The three exports, as the C header declares them.</summary>
    public static class NativeMethods
    {
        public const string Library = "Vortiff";

        // Header receives the 40-byte header and the colour table (1,064 bytes
        // at most); a null Header is a close request.
        [DllImport(Library, EntryPoint = "ReadTIFF", CallingConvention = CallingConvention.StdCall,
                   CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern uint ReadTIFF(string fileName, uint mode, int reduction, ref int bufferSize,
                                           ref ExtraInfo extraInfo, [In, Out] byte[] header,
                                           [In, Out] byte[] bits, ProgressCallback progress);

        [DllImport(Library, EntryPoint = "StoreTIFF", CallingConvention = CallingConvention.StdCall,
                   CharSet = CharSet.Ansi, ExactSpelling = true)]
        public static extern uint StoreTIFF(string fileName, uint mode, ExtraInfo extraInfo, byte[] header,
                                            byte[] bits, ProgressCallback progress);

        [DllImport(Library, EntryPoint = "SetTIFFWindow", CallingConvention = CallingConvention.StdCall,
                   ExactSpelling = true)]
        public static extern void SetTIFFWindow(uint firstColumn, uint firstRow, uint lastColumn, uint lastRow);
    }

    /// <summary>A call that the library refused or that failed.</summary>
    public class VortiffException : Exception
    {
        public Status Status { get; }
        public string StatusName { get; }

        public VortiffException(Status status, string what)
            : base(what + ": " + NameOf(status) + " (" + (uint)status + ")")
        {
            Status = status;
            StatusName = NameOf(status);
        }

        static string NameOf(Status status)
        {
            return Enum.IsDefined(typeof(Status), status) ? status.ToString() : "status " + (uint)status;
        }
    }

    /// <summary>A rectangle of the image: 0-based, inclusive.</summary>
    public struct Window
    {
        public int FirstColumn, FirstRow, LastColumn, LastRow;

        public Window(int firstColumn, int firstRow, int lastColumn, int lastRow)
        {
            FirstColumn = firstColumn;
            FirstRow = firstRow;
            LastColumn = lastColumn;
            LastRow = lastRow;
        }
    }

    /// <summary>A device-independent bitmap: header, colour table, bottom-up rows padded to 4 bytes.</summary>
    public sealed class Bitmap
    {
        public BitmapInfoHeader Header;
        public RgbQuad[] Palette = new RgbQuad[0];
        public byte[] Bits = new byte[0];
        public ExtraInfo Extra;

        public int RowStride => Vortiff.RowStride(Header.biBitCount, Header.biWidth);

        /// <summary>(header, palette, bits); with Roslyn also by deconstruction: var (h, p, b) = bitmap.</summary>
        public (BitmapInfoHeader Header, RgbQuad[] Palette, byte[] Bits) ToTuple() => (Header, Palette, Bits);

        public void Deconstruct(out BitmapInfoHeader header, out RgbQuad[] palette, out byte[] bits)
        {
            header = Header;
            palette = Palette;
            bits = Bits;
        }
    }

    /// <summary>The safe layer: buffers sized and checked, statuses turned into exceptions.</summary>
    public static class Vortiff
    {
        /// <summary>The header and the largest colour table (256 entries).</summary>
        public const int HeaderBufferSize = 40 + 256 * 4;

        public static int RowStride(int bitCount, int width)
        {
            return checked((int)(((long)bitCount * width + 31) / 32 * 4));
        }

        static int PaletteEntries(int bitCount)
        {
            return bitCount <= 8 ? 1 << bitCount : 0;
        }

        /// <summary>The image's header and extra info, and the bytes of rows a read at this reduction needs.</summary>
        public static Bitmap Query(string path, out int bufferSize, int reduction = 1)
        {
            var header = new byte[HeaderBufferSize];
            var bitmap = new Bitmap();
            bufferSize = 0;
            uint status = NativeMethods.ReadTIFF(path, (uint)ReadMode.ModeQuery, reduction, ref bufferSize,
                                                 ref bitmap.Extra, header, null, null);
            Check(status, "query " + path, null);
            bitmap.Header = FromBytes<BitmapInfoHeader>(header, 0);
            return bitmap;
        }

        /// <summary>The whole image sub-sampled by reduction (1 to 1,000), or only the window, clipped to the image.</summary>
        public static Bitmap Read(string path, int reduction = 1, Window? window = null, Func<float, bool> progress = null)
        {
            int size;
            Query(path, out size, reduction);
            ReadMode mode = ReadMode.ModeTopDown;
            if (window.HasValue)
            {
                Window w = window.Value;
                NativeMethods.SetTIFFWindow((uint)w.FirstColumn, (uint)w.FirstRow, (uint)w.LastColumn, (uint)w.LastRow);
                mode = ReadMode.ModeWindow; // a clipped window never needs more than the whole image
            }
            var call = new ReadCall(size, progress);
            uint status = call.Run(path, mode, reduction);
            Check(status, "read " + path, call.Progress);
            return call.Result();
        }

        /// <summary>
        /// The image in bands of at most bufferSize bytes, from the bottom up (or from the top down).
        /// An image that fits comes as one band. Leaving the loop early ends the band read.
        /// </summary>
        public static IEnumerable<Bitmap> ReadBands(string path, int bufferSize, bool bottomUp = true,
                                                    Func<float, bool> progress = null)
        {
            var call = new ReadCall(bufferSize, progress);
            uint status = call.Run(path, bottomUp ? ReadMode.ModeBottomUp : ReadMode.ModeTopDown, 1);
            try
            {
                for (;;)
                {
                    Check(status, "read " + path, call.Progress);
                    yield return call.Result();
                    if (status == (uint)Status.StatusOk) yield break;
                    status = call.Run(path, ReadMode.ModeNextBand, 1);
                }
            }
            finally
            {
                if (status == (uint)Status.StatusMoreToCome) CloseRead();
            }
        }

        /// <summary>Ends an open band read (a close request).</summary>
        public static void CloseRead()
        {
            int size = 0;
            var extra = new ExtraInfo();
            NativeMethods.ReadTIFF("", (uint)ReadMode.ModeNextBand, 1, ref size, ref extra, null, null, null);
        }

        /// <summary>Stores the bitmap as a TIFF file, LZW-compressed or not; 32-bit bitmaps keep Extra's dot range.</summary>
        public static void Store(string path, Bitmap bitmap, bool lzw, Func<float, bool> progress = null)
        {
            BitmapInfoHeader h = bitmap.Header;
            long needed = h.biWidth > 0 && h.biHeight > 0
                ? ((long)h.biBitCount * h.biWidth + 31) / 32 * 4 * h.biHeight : 0;
            if (bitmap.Bits == null || bitmap.Bits.Length < needed)
            {
                // The library would read past the end of the rows.
                throw new ArgumentException("the bitmap holds fewer bytes of rows than its header needs");
            }
            var header = new byte[HeaderBufferSize];
            ToBytes(h, header, 0);
            int entries = Math.Min(PaletteEntries(h.biBitCount), bitmap.Palette?.Length ?? 0);
            for (int i = 0; i < entries; ++i) ToBytes(bitmap.Palette[i], header, 40 + 4 * i);
            var callback = new Progress(progress);
            byte[] bits = bitmap.Bits.Length > 0 ? bitmap.Bits : new byte[1];
            uint status = NativeMethods.StoreTIFF(path, (uint)(lzw ? StoreMode.Lzw : StoreMode.Uncompressed),
                                                  bitmap.Extra, header, bits, callback.Native);
            GC.KeepAlive(callback);
            Check(status, "store " + path, callback);
        }

        static void Check(uint status, string what, Progress progress)
        {
            progress?.Rethrow();
            if (status != (uint)Status.StatusOk && status != (uint)Status.StatusMoreToCome)
                throw new VortiffException((Status)status, what);
        }

        public static T FromBytes<T>(byte[] data, int offset) where T : struct
        {
            GCHandle pin = GCHandle.Alloc(data, GCHandleType.Pinned);
            try { return (T)Marshal.PtrToStructure(pin.AddrOfPinnedObject() + offset, typeof(T)); }
            finally { pin.Free(); }
        }

        public static void ToBytes<T>(T value, byte[] data, int offset) where T : struct
        {
            GCHandle pin = GCHandle.Alloc(data, GCHandleType.Pinned);
            try { Marshal.StructureToPtr(value, pin.AddrOfPinnedObject() + offset, false); }
            finally { pin.Free(); }
        }

        /// <summary>
        /// The managed callback as the library's: the delegate is held here for as long as the
        /// read or store that uses it, so that the collector cannot take it while the library may
        /// call it; an exception it throws stops the work and is thrown again after the call.
        /// </summary>
        sealed class Progress
        {
            readonly Func<float, bool> managed;
            public readonly ProgressCallback Native;
            Exception error;

            public Progress(Func<float, bool> progress)
            {
                managed = progress;
                Native = progress == null ? null : new ProgressCallback(Call);
            }

            byte Call(float fraction)
            {
                try { return managed(fraction) ? (byte)1 : (byte)0; }
                catch (Exception e) { error = e; return 0; }
            }

            public void Rethrow()
            {
                if (error == null) return;
                Exception e = error;
                error = null;
                ExceptionDispatchInfo.Capture(e).Throw();
            }
        }

        /// <summary>The buffers of one read, kept across the calls of a band read.</summary>
        sealed class ReadCall
        {
            readonly byte[] header = new byte[HeaderBufferSize];
            readonly byte[] bits;
            readonly int size;
            ExtraInfo extra;
            public readonly Progress Progress;

            public ReadCall(int size, Func<float, bool> progress)
            {
                this.size = size;
                bits = new byte[Math.Max(size, 1)];
                Progress = new Progress(progress);
            }

            public uint Run(string path, ReadMode mode, int reduction)
            {
                int bufferSize = size;
                uint status = NativeMethods.ReadTIFF(path, (uint)mode, reduction, ref bufferSize, ref extra, header,
                                                     bits, Progress.Native);
                GC.KeepAlive(Progress);
                return status;
            }

            public Bitmap Result()
            {
                var bitmap = new Bitmap { Header = FromBytes<BitmapInfoHeader>(header, 0), Extra = extra };
                int entries = PaletteEntries(bitmap.Header.biBitCount);
                bitmap.Palette = new RgbQuad[entries];
                for (int i = 0; i < entries; ++i) bitmap.Palette[i] = FromBytes<RgbQuad>(header, 40 + 4 * i);
                int used = bitmap.RowStride * Math.Max(bitmap.Header.biHeight, 0);
                bitmap.Bits = new byte[used];
                Array.Copy(bits, bitmap.Bits, used);
                return bitmap;
            }
        }
    }
}
