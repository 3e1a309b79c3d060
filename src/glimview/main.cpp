// glimview: shows a Glimmerlog bulletin, or any text with the host's colour codes, as a
// caller's screen shows it: ANSI colour on a terminal, plain text, an HTML page, an ANSI art
// file or a PNG picture. It reads and writes a line at a time.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>

#include "glimview/input.h"
#include "glimview/options.h"
#include "glimview/picture.h"
#include "glimview/picture_screen.h"
#include "glimview/render.h"
#include "glimview/screen.h"
#include "platform/platform.h"

namespace {

// What is written at once: the lines shown so far, up to about this many bytes, or less
// when the next line has yet to be read.
constexpr std::size_t kOutputChunk = 64 * 1024;

// The page title for the input: the file's name without its directories.
std::string TitleOf(const std::string& file) {
    if (file.empty() || file == "-") return "standard input";
    return std::filesystem::path(file).filename().string();
}

// The input's name in a message.
std::string NameOf(const std::string& file) { return file.empty() || file == "-" ? "standard input" : file; }

// Writes what is shown so far, as bytes or as text for a terminal; false when that fails.
bool Write(const std::string& shown, bool bytes) { return bytes ? WriteBytesToOutput(shown) : WriteToOutput(shown); }

// Says that the preview could not be written: the exit status.
int WriteFailed() {
    std::cerr << "glimview: cannot write the preview: " << std::strerror(errno) << "\n";
    return 1;
}

// Says that the file makes a picture past its limits, naming them: the exit status.
int TooLargeForAPicture(const std::string& file) {
    std::cerr << "glimview: " << NameOf(file) << " is too large for a picture: --png draws at most " << kPictureRows
              << " rows of 80 columns from at most " << kPictureArtBytes / (1024 * 1024)
              << " MiB of ANSI art (--ans and --html show any size)\n";
    return 1;
}

// The preview of the open input in the mode, written as it is read: the exit status.
int Show(std::FILE* in, const std::string& file, ViewMode mode) {
    // An ANSI art file and a picture are bytes for a file or a program, never text to convert.
    const bool bytes = mode == ViewMode::AnsiArt || mode == ViewMode::Picture;
    std::string out;
    ViewRun view = StartView(mode, TitleOf(file), out);
    PictureScreen picture;
    LineReader reader = ReadLinesOf(in);
    std::string_view piece, lineEnd;
    bool more = true;
    while (more && NextPiece(reader, piece, lineEnd)) {
        more = AddToView(view, piece, lineEnd, out);
        if (mode == ViewMode::Picture) {
            if (!AddToPicture(picture, out)) return TooLargeForAPicture(file);
            out.clear();
        } else if (out.size() >= kOutputChunk || (!out.empty() && NextPieceReads(reader))) {
            if (!Write(out, bytes)) return WriteFailed();
            out.clear();
        }
    }
    if (reader.error != 0) {
        std::cerr << "glimview: cannot read " << NameOf(file) << ": " << std::strerror(reader.error) << "\n";
        return 1;
    }
    FinishView(view, out);
    if (mode == ViewMode::Picture) {
        if (!AddToPicture(picture, out)) return TooLargeForAPicture(file);
        out = PictureOfAnsiArt(picture.art);
    }
    if (!out.empty() && !Write(out, bytes)) return WriteFailed();
    return 0;
}

// Opens the file named on the command line: the name as it stands when that is a file, else
// the host's DOS name it is (C:\BBS\GEN\NEWFILES.BBS), found as glimlist finds it, through
// the drive's GLIMLIST_DRIVE_<X> and in any case. Null with errno of the name as given.
std::FILE* OpenNamed(const std::string& name) {
    std::FILE* in = std::fopen(name.c_str(), "rb");
    if (in != nullptr || (errno != ENOENT && errno != ENOTDIR)) return in;
    const int given = errno;
    os::NameResolver names;
    const std::string found = os::ResolveName(names, name).path;
    if (found != name && (in = std::fopen(found.c_str(), "rb")) != nullptr) return in;
    errno = given;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        ViewOptions options;
        std::string error;
        if (!ParseViewOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
            std::cerr << "glimview: " << error << "\n" << ViewUsage();
            return 2;
        }
        if (options.help) {
            std::cout << ViewUsage();
            return 0;
        }
        if (options.version) {
            std::cout << "glimview " GLIMLIST_VERSION "\n";
            return 0;
        }
        const ViewMode mode = ChosenMode(options, OutputIsTerminal());
        if (mode == ViewMode::Picture && !PicturesAvailable()) {
            std::cerr << "glimview: " << kNoPicturesInThisBuild << "\n";
            return 2;
        }
        if ((mode == ViewMode::AnsiArt || mode == ViewMode::Picture) && OutputIsTerminal()) {
            std::cerr << "glimview: "
                      << (mode == ViewMode::AnsiArt ? "--ans writes an ANSI art file" : "--png writes a PNG picture")
                      << ", which is not for a terminal: use --ansi to see the bulletin here, or send it to a file "
                         "or a pipe, as in glimview "
                      << (mode == ViewMode::AnsiArt ? "--ans NEWFILES.BBS > newfiles.ans"
                                                    : "--png NEWFILES.BBS > newfiles.png")
                      << "\n";
            return 2;
        }
        if (mode == ViewMode::Picture) {
            const std::string problem = PictureLibraryProblem();
            if (!problem.empty()) {
                std::cerr << "glimview: " << problem << "\n";
                return 1;
            }
        }
        if (options.file.empty() && InputIsTerminal()) {
            std::cerr << ViewUsage();
            return 2;
        }
        UseRawStandardStreams();

        const bool standardInput = options.file.empty() || options.file == "-";
        std::FILE* in = standardInput ? stdin : OpenNamed(options.file);
        if (in == nullptr) {
            std::cerr << "glimview: cannot read " << options.file << ": " << std::strerror(errno) << "\n";
            return 1;
        }
        const int status = Show(in, options.file, mode);
        if (!standardInput) std::fclose(in);
        return status;
    } catch (const std::bad_alloc&) {
        std::cerr << "glimview: out of memory\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "glimview: " << e.what() << "\n";
        return 1;
    }
}
