// Vortiff for .NET: the library's three functions declared for P/Invoke, and a
// small safe layer over them.
//
//     var (header, palette, bits) = Vortiff.Read("scan.tif");
//     Bitmap small = Vortiff.Read("scan.tif", reduction: 4);
//     Bitmap part = Vortiff.Read("scan.tif", window: new Window(100, 50, 499, 349));
//     foreach (Bitmap band in Vortiff.ReadBands("huge.tif", 1 << 20)) { ... }
//     Vortiff.Store("copy.tif", part, lzw: true);
//
// The bitmaps hold the image's pixels: files with horizontal differencing
// (Predictor 2, as LZW files from most writers carry it) are undone here for
// whole reads, windows, reductions and bands; the C interface hands such
// samples on as stored. Only 8-bit samples are undone; differencing of 1- or
// 4-bit samples is refused (StatusUnsupported).
//
// Every failure throws VortiffException, which carries the library's status
// by name and number. The library keeps module-wide state: one call at a time
// in a process, never from inside a progress callback. On Windows the DLL is
// Vortiff.dll (32-bit x86 for 32-bit processes) and file names go out in the
// process's ANSI code page, strictly: a name the code page cannot hold throws
// VortiffNameException instead of opening a look-alike. Built as the assembly
// VortiffBinding.dll, the binding ships VortiffBinding.dll.config beside it,
// whose <dllmap> lets Mono find libvortiff.so.1 on Linux and macOS.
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
                   CharSet = CharSet.Ansi, BestFitMapping = false, ThrowOnUnmappableChar = true,
                   ExactSpelling = true)]
        public static extern uint ReadTIFF(string fileName, uint mode, int reduction, ref int bufferSize,
                                           ref ExtraInfo extraInfo, [In, Out] byte[] header,
                                           [In, Out] byte[] bits, ProgressCallback progress);

        [DllImport(Library, EntryPoint = "StoreTIFF", CallingConvention = CallingConvention.StdCall,
                   CharSet = CharSet.Ansi, BestFitMapping = false, ThrowOnUnmappableChar = true,
                   ExactSpelling = true)]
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

    /// <summary>A file name that cannot go to the library as it is: not opened (StatusOpenFailed).</summary>
    public class VortiffNameException : VortiffException
    {
        public VortiffNameException(string what, Exception cause = null) : base(Status.StatusOpenFailed, what)
        {
            if (cause != null) Data["cause"] = cause.Message;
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
            Bitmap bitmap;
            Check(QueryStatus(path, reduction, out bitmap, out bufferSize), "query " + path, null);
            return bitmap;
        }

        static uint QueryStatus(string path, int reduction, out Bitmap bitmap, out int bufferSize)
        {
            var header = new byte[HeaderBufferSize];
            bitmap = new Bitmap();
            int size = 0;
            CheckName(path);
            uint status;
            try
            {
                status = NativeMethods.ReadTIFF(path, (uint)ReadMode.ModeQuery, reduction, ref size, ref bitmap.Extra,
                                                header, null, null);
            }
            catch (ArgumentException e)
            {
                throw Unmappable(path, e);
            }
            bitmap.Header = FromBytes<BitmapInfoHeader>(header, 0);
            bufferSize = size;
            return status;
        }

        /// <summary>
        /// The whole image sub-sampled by reduction (1 to 1,000), or only the window, clipped to the image;
        /// horizontal differencing undone.
        /// </summary>
        public static Bitmap Read(string path, int reduction = 1, Window? window = null, Func<float, bool> progress = null)
        {
            int size;
            Bitmap info;
            uint queried = QueryStatus(path, reduction, out info, out size);
            if (queried == (uint)Status.StatusPredictorReduced && !window.HasValue)
                return ReadReducedUndone(path, reduction, progress);
            Check(queried, "query " + path, null);
            CheckUndoable(info, path);
            ReadMode mode = ReadMode.ModeTopDown;
            int cropLeft = 0;
            if (window.HasValue)
            {
                Window w = window.Value;
                // Differencing runs from column 0: such a window is read from there and cropped.
                if (info.Extra.Predictor == 2 && w.FirstColumn > 0 && w.FirstColumn <= w.LastColumn &&
                    w.FirstColumn < info.Header.biWidth && w.FirstRow >= 0 && w.FirstRow <= w.LastRow &&
                    w.FirstRow < info.Header.biHeight)
                    cropLeft = w.FirstColumn;
                NativeMethods.SetTIFFWindow((uint)(w.FirstColumn - cropLeft), (uint)w.FirstRow, (uint)w.LastColumn,
                                            (uint)w.LastRow);
                mode = ReadMode.ModeWindow; // a clipped window never needs more than the whole image
            }
            var call = new ReadCall(size, progress);
            uint status = call.Run(path, mode, reduction);
            Check(status, "read " + path, call.Progress);
            Bitmap result = Undone(call.Result());
            return cropLeft > 0 ? CropLeft(result, cropLeft) : result;
        }

        /// <summary>
        /// The image in bands of at most bufferSize bytes, from the bottom up (or from the top down).
        /// An image that fits comes as one band. Leaving the loop early ends the band read.
        /// </summary>
        public static IEnumerable<Bitmap> ReadBands(string path, int bufferSize, bool bottomUp = true,
                                                    Func<float, bool> progress = null)
        {
            CheckName(path);
            var call = new ReadCall(bufferSize, progress);
            uint status = call.Run(path, bottomUp ? ReadMode.ModeBottomUp : ReadMode.ModeTopDown, 1);
            try
            {
                for (;;)
                {
                    Check(status, "read " + path, call.Progress);
                    Bitmap band = call.Result();
                    CheckUndoable(band, path);
                    yield return Undone(band);
                    if (status == (uint)Status.StatusOk) yield break;
                    status = call.Run(path, ReadMode.ModeNextBand, 1);
                }
            }
            finally
            {
                if (status == (uint)Status.StatusMoreToCome) CloseRead();
            }
        }

        // Each 8-bit sample was stored as its difference from the same channel's sample one pixel to the
        // left, modulo 256; adding along the row, left to right, gives the samples back.
        static Bitmap Undone(Bitmap bitmap)
        {
            if (bitmap.Extra.Predictor != 2) return bitmap;
            int channels = bitmap.Header.biBitCount / 8, used = bitmap.Header.biWidth * channels;
            int stride = bitmap.RowStride;
            for (int y = 0; y < bitmap.Header.biHeight; ++y)
            {
                int row = y * stride;
                for (int i = row + channels; i < row + used; ++i)
                    bitmap.Bits[i] = (byte)(bitmap.Bits[i] + bitmap.Bits[i - channels]);
            }
            bitmap.Extra.Predictor = 1;
            return bitmap;
        }

        static void CheckUndoable(Bitmap bitmap, string path)
        {
            if (bitmap.Extra.Predictor == 2 && bitmap.Header.biBitCount < 8)
                throw new VortiffException(Status.StatusUnsupported, "read " + path + ": horizontal differencing of " +
                                           bitmap.Header.biBitCount + "-bit samples is not undone");
        }

        // The bitmap without its first columns (8 bits per pixel or more).
        static Bitmap CropLeft(Bitmap wide, int columns)
        {
            int pixel = wide.Header.biBitCount / 8;
            var narrow = new Bitmap { Header = wide.Header, Palette = wide.Palette, Extra = wide.Extra };
            narrow.Header.biWidth = wide.Header.biWidth - columns;
            int stride = narrow.RowStride, used = narrow.Header.biWidth * pixel;
            narrow.Bits = new byte[stride * narrow.Header.biHeight];
            for (int y = 0; y < narrow.Header.biHeight; ++y)
                Array.Copy(wide.Bits, y * wide.RowStride + columns * pixel, narrow.Bits, y * stride, used);
            return narrow;
        }

        // Largest band buffer of a reduced read of a differenced file.
        const int ReducedBandBytes = 16 << 20;

        // A reduction of a differenced file, which the C interface refuses: the whole image in bands
        // (each undone), then every reduction-th row and column of them.
        static Bitmap ReadReducedUndone(string path, int reduction, Func<float, bool> progress)
        {
            int size;
            Bitmap info;
            uint status = QueryStatus(path, 1, out info, out size);
            if (status != (uint)Status.StatusImageTooLarge) Check(status, "query " + path, null);
            CheckUndoable(info, path);
            int stride = info.RowStride, pixel = info.Header.biBitCount / 8;
            long whole = (long)stride * info.Header.biHeight;
            int buffer = (int)Math.Max(stride, Math.Min(whole, ReducedBandBytes / stride * stride));
            var result = new Bitmap { Header = info.Header, Extra = info.Extra };
            result.Header.biWidth = (info.Header.biWidth - 1) / reduction + 1;
            result.Header.biHeight = (info.Header.biHeight - 1) / reduction + 1;
            int outStride = result.RowStride;
            result.Bits = new byte[(long)outStride * result.Header.biHeight];
            int y = 0;
            foreach (Bitmap band in ReadBands(path, buffer, false, progress))
            {
                result.Palette = band.Palette;
                result.Extra = band.Extra;
                for (int r = band.Header.biHeight - 1; r >= 0; --r, ++y)
                {
                    if (y % reduction != 0) continue;
                    int to = (result.Header.biHeight - 1 - y / reduction) * outStride, from = r * band.RowStride;
                    for (int x = 0; x < result.Header.biWidth; ++x)
                        Array.Copy(band.Bits, from + x * reduction * pixel, result.Bits, to + x * pixel, pixel);
                }
            }
            return result;
        }

        static void CheckName(string path)
        {
            // The library would stop at the NUL and open the name before it.
            if (path != null && path.IndexOf('\0') >= 0)
                throw new VortiffNameException("the file name \"" + path.Replace("\0", "\\0") + "\" holds a NUL character");
        }

        static VortiffNameException Unmappable(string path, ArgumentException e)
        {
            return new VortiffNameException("the file name \"" + path +
                                            "\" has characters that the ANSI code page cannot hold", e);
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
            CheckName(path);
            uint status;
            try
            {
                status = NativeMethods.StoreTIFF(path, (uint)(lzw ? StoreMode.Lzw : StoreMode.Uncompressed),
                                                 bitmap.Extra, header, bits, callback.Native);
            }
            catch (ArgumentException e)
            {
                throw Unmappable(path, e);
            }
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
                uint status;
                try
                {
                    status = NativeMethods.ReadTIFF(path, (uint)mode, reduction, ref bufferSize, ref extra, header,
                                                    bits, Progress.Native);
                }
                catch (ArgumentException e)
                {
                    throw Unmappable(path, e);
                }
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
