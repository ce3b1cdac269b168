#include "peer_tools.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace peerread {

namespace {

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Runs a command with its error output caught in a file next to the output.
std::string RunCommand(const std::string& command, const std::string& errorFile) {
    int rc = std::system((command + " 2>" + Quoted(errorFile)).c_str());
    if (rc == 0) return "";
    std::ifstream in(errorFile);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return command + " failed (" + std::to_string(rc) + "): " + text;
}

std::string PeerScript(const char* name) {
    const char* source = std::getenv("VORTIFF_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/peer/" + name;
}

std::string PillowScript() { return PeerScript("make_pillow_tiff.py"); }
std::string PillowReadScript() { return PeerScript("read_with_pillow.py"); }
std::string TifffileScript() { return PeerScript("make_tifffile_tiles.py"); }

const char* const Python = "/usr/bin/python3";

}  // namespace

std::string RunTiffcp(const std::string& options, const std::string& from, const std::string& to) {
    return RunCommand("tiffcp " + options + " " + Quoted(from) + " " + Quoted(to), to + ".err");
}

std::string RunTiffset(const std::string& options, const std::string& file) {
    return RunCommand("tiffset " + options + " " + Quoted(file), file + ".err");
}

std::string RunWriterFiles(const std::string& folder) {
    return RunCommand(std::string(Python) + " " + Quoted(PeerScript("make_writer_files.py")) + " " + Quoted(folder),
                      folder + ".err");
}

bool PillowAvailable() {
    static const bool available =
        std::system((std::string(Python) + " -c 'import PIL.Image' >/dev/null 2>&1").c_str()) == 0;
    return available;
}

std::string RunPillow(const PillowRequest& r) {
    std::ostringstream command;
    command << Python << " " << Quoted(PillowScript()) << " --mode " << r.Mode << " --size " << r.Width << " "
            << r.Height << " --compression " << r.Compression << " --raw " << Quoted(r.RawPath);
    if (!r.PalettePath.empty()) command << " --palette " << Quoted(r.PalettePath);
    if (r.Dpi != 0) command << " --dpi " << r.Dpi;
    if (r.StripSize != 0) command << " --strip-size " << r.StripSize;
    command << " " << Quoted(r.Out);
    return RunCommand(command.str(), r.Out + ".err");
}

bool TifffileAvailable() {
    static const bool available =
        std::system((std::string(Python) + " -c 'import tifffile' >/dev/null 2>&1").c_str()) == 0;
    return available;
}

std::string RunTifffile(const TifffileRequest& r) {
    std::ostringstream command;
    command << Python << " " << Quoted(TifffileScript()) << " --kind " << r.Kind << " --size " << r.Width << " "
            << r.Height << " --tile " << r.TileWidth << " " << r.TileLength << " --byteorder "
            << (r.BigEndian ? "'>'" : "'<'") << " --raw " << Quoted(r.RawPath);
    if (!r.ColorMapPath.empty()) command << " --colormap " << Quoted(r.ColorMapPath);
    command << " " << Quoted(r.Out);
    return RunCommand(command.str(), r.Out + ".err");
}

std::string ReadWithPillow(const std::string& tiff, std::string* mode, std::vector<unsigned char>* pixels) {
    std::string out = tiff + ".pillow";
    std::string error = RunCommand(std::string(Python) + " " + Quoted(PillowReadScript()) + " " + Quoted(tiff) + " " +
                                       Quoted(out),
                                   out + ".err");
    if (!error.empty()) return error;
    std::ifstream in(out, std::ios::binary);
    unsigned width = 0, height = 0;
    in >> *mode >> width >> height;
    in.get();
    pixels->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.bad() ? "cannot read " + out : "";
}

}  // namespace peerread
