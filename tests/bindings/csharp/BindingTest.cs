// The C# binding's part of the binding tests: makes the calls listed in
// tests/bindings/binding_calls.txt and writes their results into the folder
// given as the only argument, for run_binding.sh to compare with the C
// interface's. Also checks what has no C counterpart: the calling
// conventions declared, the exceptions' status names, an abandoned band loop.
// Run as "peers DIR", it reads the files of other writers that
// tests/bindings/peer_files.py put in DIR and holds them against Pillow's
// decode of each.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using VortiffBinding;

static class BindingTest
{
    const int Width = 37, Height = 29;
    static readonly int[] Depths = { 1, 4, 8, 24, 32 };

    static void Assert(bool condition, string what)
    {
        if (!condition) throw new Exception("check failed: " + what);
    }

    // Bytes an argument of this type takes on the stack of 32-bit x86.
    static int SlotBytes(Type type)
    {
        if (type.IsByRef || type.IsArray || type == typeof(string) || type == typeof(IntPtr) ||
            typeof(Delegate).IsAssignableFrom(type))
            return 4;
        return (Marshal.SizeOf(type) + 3) / 4 * 4;
    }

    static void Record(List<string> lines, string name, Type type, params string[] fields)
    {
        lines.Add("struct " + name + " " + Marshal.SizeOf(type));
        foreach (string field in fields)
        {
            string member = field == "DotRange" ? "DotRange0" : field;
            int size = field == "DotRange" ? ExtraInfo.DotRangeCount * Marshal.SizeOf(typeof(DotRange))
                                           : Marshal.SizeOf(type.GetField(member).FieldType);
            lines.Add("field " + name + "." + field + " " + Marshal.OffsetOf(type, member) + " " + size);
        }
    }

    static List<string> Layout()
    {
        var lines = new List<string>();
        Record(lines, "TIFFDotRange", typeof(DotRange), "Low", "High");
        Record(lines, "TIFFExtraInfo", typeof(ExtraInfo), "Separated", "Reserved", "DotRange", "Predictor");
        for (int i = 0; i < ExtraInfo.DotRangeCount; ++i)
            Assert(Marshal.OffsetOf(typeof(ExtraInfo), "DotRange" + i).ToInt32() == 2 + 4 * i, "dot range " + i);
        Record(lines, "BitmapInfoHeader", typeof(BitmapInfoHeader), "biSize", "biWidth", "biHeight", "biPlanes",
               "biBitCount", "biCompression", "biSizeImage", "biXPelsPerMeter", "biYPelsPerMeter", "biClrUsed",
               "biClrImportant");
        Record(lines, "RgbQuad", typeof(RgbQuad), "rgbBlue", "rgbGreen", "rgbRed", "rgbReserved");
        foreach (MethodInfo method in typeof(NativeMethods).GetMethods(BindingFlags.Public | BindingFlags.Static))
        {
            var import = method.GetCustomAttribute<DllImportAttribute>();
            Assert(import.CallingConvention == CallingConvention.StdCall, method.Name + " is stdcall");
            Assert(import.EntryPoint == method.Name && import.Value == "Vortiff", method.Name + " entry point");
            // Names go out strictly in the ANSI code page, never through a look-alike.
            if (method.Name != "SetTIFFWindow")
                Assert(!import.BestFitMapping && import.ThrowOnUnmappableChar, method.Name + " maps names strictly");
            lines.Add("args " + method.Name + " " + method.GetParameters().Sum(p => SlotBytes(p.ParameterType)));
        }
        var callback = typeof(ProgressCallback);
        Assert(callback.GetCustomAttribute<UnmanagedFunctionPointerAttribute>().CallingConvention ==
               CallingConvention.StdCall, "the callback is stdcall");
        lines.Add("args ProgressCallback " +
                  callback.GetMethod("Invoke").GetParameters().Sum(p => SlotBytes(p.ParameterType)));
        foreach (Status s in Enum.GetValues(typeof(Status))) lines.Add("const " + s + " " + (uint)s);
        foreach (ReadMode m in Enum.GetValues(typeof(ReadMode))) lines.Add("const " + m + " " + (uint)m);
        return lines;
    }

    static Bitmap LoadPicture(string folder, int depth)
    {
        string stem = Path.Combine(folder, "picture-" + depth);
        byte[] header = File.ReadAllBytes(stem + ".header");
        var bitmap = new Bitmap
        {
            Header = Vortiff.FromBytes<BitmapInfoHeader>(header, 0),
            Bits = File.ReadAllBytes(stem + ".bits"),
            Extra = Vortiff.FromBytes<ExtraInfo>(File.ReadAllBytes(stem + ".extra"), 0),
            Palette = new RgbQuad[(header.Length - 40) / 4],
        };
        for (int i = 0; i < bitmap.Palette.Length; ++i)
            bitmap.Palette[i] = Vortiff.FromBytes<RgbQuad>(header, 40 + 4 * i);
        return bitmap;
    }

    static byte[] Bytes<T>(T value) where T : struct
    {
        var data = new byte[Marshal.SizeOf(typeof(T))];
        Vortiff.ToBytes(value, data, 0);
        return data;
    }

    static byte[] ResultBytes(IList<Bitmap> bitmaps)
    {
        var output = new MemoryStream();
        output.Write(Bytes(bitmaps[0].Extra), 0, 20);
        foreach (Bitmap b in bitmaps)
        {
            output.Write(Bytes(b.Header), 0, 40);
            foreach (RgbQuad q in b.Palette) output.Write(Bytes(q), 0, 4);
            output.Write(b.Bits, 0, b.Bits.Length);
        }
        return output.ToArray();
    }

    static uint ExpectError(Status status, Action call)
    {
        try
        {
            call();
        }
        catch (VortiffException e)
        {
            Assert(e.Status == status, "status " + e.Status + ", expected " + status);
            Assert(e.StatusName == status.ToString() && e.Message.Contains(status.ToString()), e.Message);
            return (uint)e.Status;
        }
        throw new Exception("no VortiffException, expected " + status);
    }

    static void Calls(string folder)
    {
        foreach (int depth in Depths)
        {
            Bitmap picture = LoadPicture(folder, depth);
            string lzwFile = Path.Combine(folder, "store-" + depth + "-lzw.tif");
            string plainFile = Path.Combine(folder, "store-" + depth + "-none.tif");
            Vortiff.Store(plainFile, picture, lzw: false);
            Vortiff.Store(lzwFile, picture, lzw: true);
            int stride = Vortiff.RowStride(depth, Width);
            var results = new Dictionary<string, IList<Bitmap>>
            {
                { "whole", new[] { Vortiff.Read(lzwFile) } },
                { "reduced", new[] { Vortiff.Read(lzwFile, reduction: 3) } },
                { "window", new[] { Vortiff.Read(lzwFile, window: new Window(5, 3, 20, 15)) } },
                { "bands-up", Vortiff.ReadBands(plainFile, stride * 4 + 3).ToList() },
                { "bands-down", Vortiff.ReadBands(lzwFile, stride * 6, bottomUp: false).ToList() },
            };
            foreach (var result in results)
                File.WriteAllBytes(Path.Combine(folder, "read-" + depth + "-" + result.Key + ".out"),
                                   ResultBytes(result.Value));
        }

        string picture8 = Path.Combine(folder, "store-8-lzw.tif");
        int calls = 0;
        uint cancel = ExpectError(Status.StatusCancelled, () => Vortiff.Read(picture8, progress: f => ++calls < 3));
        uint refused = ExpectError(Status.StatusGroup3Fax, () => Vortiff.Read(Path.Combine(folder, "refused-fax3.tif")));
        uint missing = ExpectError(Status.StatusOpenFailed, () => Vortiff.Read(Path.Combine(folder, "missing.tif")));
        File.WriteAllText(Path.Combine(folder, "errors.out"),
                          "cancel " + cancel + " calls " + calls + "\nrefused " + refused + "\nmissing " + missing + "\n");
    }

    static void CSharpOnly(string folder)
    {
        string picture8 = Path.Combine(folder, "store-8-lzw.tif");
        // Leaving a band loop early closes the read: the next read is not refused.
        foreach (Bitmap band in Vortiff.ReadBands(picture8, Vortiff.RowStride(8, Width) * 2))
        {
            Assert(band.Header.biHeight == 1, "bottom up: the odd row at the bottom first");
            break;
        }
        var (header, palette, bits) = Vortiff.Read(picture8).ToTuple();
        Assert(header.biHeight == Height && palette.Length == 256 && bits.Length == 40 * Height, "whole read");
        // The callback's exception stops the read and comes out of it; the
        // collector may run meanwhile without taking the delegate.
        try
        {
            Vortiff.Read(picture8, progress: f => { GC.Collect(); if (f > 0.5f) throw new InvalidOperationException("stop"); return true; });
            throw new Exception("the callback's exception was lost");
        }
        catch (InvalidOperationException) { }
        Assert(Vortiff.Read(picture8).Header.biHeight == Height, "read after a failed callback");
        // Rows shorter than the header says are refused before the library sees them.
        Bitmap shortRows = LoadPicture(folder, 24);
        Array.Resize(ref shortRows.Bits, shortRows.Bits.Length - 1);
        try
        {
            Vortiff.Store(Path.Combine(folder, "short.tif"), shortRows, lzw: true);
            throw new Exception("a short bitmap was stored");
        }
        catch (ArgumentException) { }
        Assert(!File.Exists(Path.Combine(folder, "short.tif")), "no file for a short bitmap");
        // Progress values: 0, 1/T, ... then 1.0 after the last row.
        var seen = new List<float>();
        Vortiff.Read(picture8, progress: f => { seen.Add(f); return true; });
        Assert(seen.Count == Height + 1 && seen[0] == 0f && seen[1] == (float)(1.0 / Height) && seen[Height] == 1f,
               "progress values");
    }

    // The bitmap's pixels as Pillow gives them, rows from the top: red, green and blue (through the
    // colour table for 1, 4 and 8 bits), or the four inks.
    static byte[] Colours(Bitmap b)
    {
        int w = b.Header.biWidth, h = b.Header.biHeight, bits = b.Header.biBitCount, stride = b.RowStride;
        int channels = bits == 32 ? 4 : 3;
        var out_ = new byte[w * h * channels];
        for (int y = 0; y < h; ++y)
        {
            int row = (h - 1 - y) * stride;
            for (int x = 0; x < w; ++x)
            {
                int at = (y * w + x) * channels;
                if (bits <= 8)
                {
                    int bit = x * bits, index = (b.Bits[row + bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
                    RgbQuad q = b.Palette[index];
                    out_[at] = q.rgbRed; out_[at + 1] = q.rgbGreen; out_[at + 2] = q.rgbBlue;
                }
                else if (bits == 24)
                {
                    for (int c = 0; c < 3; ++c) out_[at + c] = b.Bits[row + 3 * x + 2 - c];
                }
                else
                {
                    Array.Copy(b.Bits, row + 4 * x, out_, at, 4);
                }
            }
        }
        return out_;
    }

    // Rows first..last and columns of a top-down pixel array, every step-th of each, clipped.
    static byte[] Part(byte[] pixels, int width, int height, int channels, int c0, int r0, int c1, int r1, int step)
    {
        var part = new List<byte>();
        for (int y = r0; y <= Math.Min(r1, height - 1); y += step)
            for (int x = c0; x <= Math.Min(c1, width - 1); x += step)
                for (int c = 0; c < channels; ++c) part.Add(pixels[(y * width + x) * channels + c]);
        return part.ToArray();
    }

    static void Peers(string folder)
    {
        int files = 0;
        foreach (string line in File.ReadAllLines(Path.Combine(folder, "peers.txt")))
        {
            string[] f = line.Split(' ');
            string name = f[0], path = Path.Combine(folder, name + ".tif");
            int w = int.Parse(f[1]), h = int.Parse(f[2]), channels = int.Parse(f[3]);
            byte[] expected = File.ReadAllBytes(Path.Combine(folder, name + ".pixels"));
            Assert(Colours(Vortiff.Read(path)).SequenceEqual(expected), name + ": whole image differs from Pillow's");
            foreach (int r in new[] { 2, 3, 7 })
                Assert(Colours(Vortiff.Read(path, reduction: r)).SequenceEqual(Part(expected, w, h, channels, 0, 0, w, h, r)),
                       name + ": reduced by " + r + " differs");
            foreach (var win in new[] { new Window(7, 2, 38, 29), new Window(1, 0, 1, 30), new Window(20, 5, 100, 12) })
                Assert(Colours(Vortiff.Read(path, window: win)).SequenceEqual(
                           Part(expected, w, h, channels, win.FirstColumn, win.FirstRow, win.LastColumn, win.LastRow, 1)),
                       name + ": window from column " + win.FirstColumn + " differs");
            int stride = Vortiff.RowStride(Vortiff.Query(path, out _).Header.biBitCount, w);
            byte[] bands = Vortiff.ReadBands(path, stride * 4, bottomUp: false).SelectMany(Colours).ToArray();
            Assert(bands.SequenceEqual(expected), name + ": bands differ");
            string again = Path.Combine(folder, "again.tif");
            Vortiff.Store(again, Vortiff.Read(path), lzw: true);
            Assert(Colours(Vortiff.Read(again)).SequenceEqual(expected), name + ": read and stored, reads back other pixels");
            ++files;
        }
        Assert(files > 0, "peer files listed");
        ExpectError(Status.StatusUnsupported, () => Vortiff.Read(Path.Combine(folder, "refused-1bit-predictor.tif")));
        try
        {
            Vortiff.Read(Path.Combine(folder, "p-rgb.tif") + "\0.png");
            throw new Exception("a name with a NUL was passed on");
        }
        catch (VortiffNameException e)
        {
            Assert(e.Status == Status.StatusOpenFailed && e.Message.Contains("NUL"), e.Message);
        }
        Console.WriteLine("C# binding: " + files + " peer files read as Pillow decodes them");
    }

    static int Main(string[] args)
    {
        if (args[0] == "peers")
        {
            Peers(args[1]);
            return 0;
        }
        string folder = args[0];
        File.WriteAllLines(Path.Combine(folder, "layout.out"), Layout());
        Calls(folder);
        CSharpOnly(folder);
        Console.WriteLine("C# binding: calls made, C#-only checks passed");
        return 0;
    }
}
