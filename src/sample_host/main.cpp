// glimlist-sample-host: the shipped maker of the sample host that the README and the example
// node settings name, and of a caller's upload to it, for trying glimlist and its service.
#include <cctype>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "sample_host/host_writer.h"

namespace {

// Turns the command line into a Request, then either lays out a new host tree or adds one upload
// to a tree made by an earlier run, with the writing left to the functions of host_writer.h.
// Arguments are read before any file is touched, so a bad command line ends with exit status 2 and
// the usage text and changes nothing. A failure during the work ends with status 1 and its message
// alone. Both kinds of run treat DIR/c as drive C.
constexpr const char* kUsage =
    "usage: glimlist-sample-host [--] DIR\n"
    "       glimlist-sample-host --upload NAME [--] DIR\n"
    "       glimlist-sample-host --help\n"
    "\n"
    "Writes a small sample host into DIR (made when missing), its drive C in DIR/c:\n"
    "C:\\BBS\\CONFIG.1, the upload log C:\\BBS\\LOGS\\UPLOAD.DAT, the statistics\n"
    "C:\\BBS\\STATS\\BBS1.DAT, the header C:\\BBS\\GEN\\NEWHEAD.ANS and a few uploads in\n"
    "C:\\FILES. It refuses a DIR that holds a folder c already. Then, for node 1:\n"
    "\n"
    "  SYSTEM='C:\\BBS' GLIMLIST_DRIVE_C=DIR/c glimlist 1 'C:\\BBS\\GEN\\NEWFILES.BBS' "
    "'C:\\BBS\\GEN\\NEWHEAD.ANS'\n"
    "\n"
    "--upload NAME adds an upload of today, C:\\FILES\\NEW\\NAME, at the end of the sample\n"
    "host's upload log, as the host does when a caller uploads: it puts the file there and\n"
    "counts it in node 1's statistics (FilesUp and BytesUp).\n"
    "NAME is a DOS file name: 1 to 8 letters, digits, _ or -, then a dot and 1 to 3 more.\n";

// The command line once read: the folder, and the upload's name when one is to be added.
struct Request {
    std::filesystem::path dir;
    // Empty means no --upload was given: DosFileName refuses an empty name, so main can choose the
    // kind of run by this field alone.
    std::string upload;
    bool help = false;
};

// The cast matters for bytes above 127: where char is signed they would reach isalnum as negative
// numbers, which it does not accept.
bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// The upload's name in upper case, as the host records it; throws when it is no DOS name.
std::string DosFileName(std::string_view name) {
    // Measured from the first dot: NEWGAME.ZIP has 11 characters and its dot at 7, so stem 7 and
    // extension 11 - 7 - 1 = 3. A name without a dot gets extension 0 and fails the length test.
    const std::size_t dot = name.find('.');
    const std::size_t stem = dot == std::string_view::npos ? name.size() : dot;
    const std::size_t extension = dot == std::string_view::npos ? 0 : name.size() - dot - 1;
    bool valid = stem >= 1 && stem <= 8 && extension >= 1 && extension <= 3;
    std::string upper;
    for (std::size_t i = 0; valid && i < name.size(); ++i) {
        // A dot passes only at the first dot's position, so A.B.C, whose lengths 1 and 3 are fine,
        // fails at its second dot.
        valid = i == dot || IsNameCharacter(name[i]);
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    }
    if (!valid) throw std::invalid_argument("not a DOS file name (such as NEWGAME.ZIP): " + std::string(name));
    return upper;
}

// Reads the command line; throws std::invalid_argument when it is not one of the usages.
Request ReadCommandLine(const std::vector<std::string_view>& args) {
    Request request;
    std::size_t i = 0;
    // Help counts only as the sole argument; followed by another word, it ends as an unknown
    // option below.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        request.help = true;
        return request;
    }
    if (i < args.size() && args[i] == "--upload") {
        if (args.size() < 2) throw std::invalid_argument("--upload needs a NAME");
        request.upload = DosFileName(args[1]);
        i = 2;
    }
    // After "--" a folder whose name starts with a dash is accepted.
    if (i < args.size() && args[i] == "--") {
        ++i;
    } else if (i < args.size() && args[i].starts_with('-')) {
        throw std::invalid_argument("unknown option " + std::string(args[i]));
    }
    // Exactly one word must remain. For "--upload A.ZIP -- d", i has reached 3 and the size is 4.
    if (args.size() != i + 1 || args[i].empty()) throw std::invalid_argument("give one folder DIR");
    request.dir = std::filesystem::path(args[i]);
    return request;
}

void MakeSampleHost(const std::filesystem::path& dir) {
    std::error_code error;
    // A failed check refuses the folder too, since exists then returns false and sets error; a
    // path that is simply absent leaves error clear.
    if (std::filesystem::exists(dir / "c", error) || error) {
        throw std::runtime_error((dir / "c").string() + " exists already: give a folder without a host in it");
    }
    WriteSampleHost(dir);
}

void AddUpload(const std::filesystem::path& dir, const std::string& name) {
    const std::filesystem::path log = dir / "c" / "BBS" / "LOGS" / "UPLOAD.DAT";
    if (!std::filesystem::is_regular_file(log)) {
        throw std::runtime_error("no sample host in " + dir.string() + ": " + log.string() + " is missing");
    }
    // As the host does: the file first, then its record, then the node's statistics.
    constexpr std::string_view kUploaded = "sample upload\r\n";
    WriteHostFile(dir / "c" / "FILES" / "NEW" / name, kUploaded);
    // The file is in its folder before the log names it, so a refresh set off by the log's change
    // can find it.
    AppendHostFile(log, UploadLogBytes({{"C:\\FILES\\NEW\\" + name, TodayForHost()}}));
    CountUploadInStats(dir / "c" / "BBS" / "STATS" / "BBS1.DAT", kUploaded.size());
}

}  // namespace

int main(int argc, char** argv) {
    Request request;
    try {
        request = ReadCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "glimlist-sample-host: " << e.what() << "\n" << kUsage;
        return 2;
    }
    if (request.help) {
        std::cout << kUsage;
        return 0;
    }
    try {
        if (request.upload.empty()) {
            MakeSampleHost(request.dir);
            std::cout << "sample host in " << request.dir.string() << ": drive C is " << (request.dir / "c").string()
                      << ", SYSTEM=C:\\BBS\n";
        } else {
            AddUpload(request.dir, request.upload);
            std::cout << "uploaded C:\\FILES\\NEW\\" << request.upload << " to the sample host in "
                      << request.dir.string() << "\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "glimlist-sample-host: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
