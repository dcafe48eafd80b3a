// Stands in for the compiler's tools (copied as enemies.exe, photos.exe or wine): writes the
// folder it runs in and its arguments to "<its own path>.log", one per line, and says the same
// on its standard output, then "done" on its standard error. A file "<its own path>.sleep"
// holding N makes it wait N seconds first; "<its own path>.exit" holding N makes it exit with N;
// "<its own path>.env" naming environment variables, one a line, makes it log "env:NAME=value"
// (or "env:NAME unset") for each after its arguments. "<its own path>.hash" gets the FNV-1a hash
// (64 bits, in hex) of the file its first argument names, as found from its folder, or "none"
// when there is no such file: which file it was given, whatever its name.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace {

std::string hash_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "none";
    std::uint64_t hash = 14695981039346656037ULL;
    for (char c; in.get(c);) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

int number_in(const std::string& path)
{
    std::ifstream in(path);
    int value = 0;
    in >> value;
    return value;
}

} // namespace

int main(int argc, char* argv[])
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return 1;
    const std::string log = self.string() + ".log";
    // Its own: two runs of one stand-in at once (two batches sharing a wine) must not take
    // each other's record.
    const std::string part = log + ".part." + std::to_string(::getpid());
    if (const int seconds = number_in(self.string() + ".sleep"); seconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << "cwd=" << std::filesystem::current_path().string() << '\n';
        std::printf("cwd=%s\n", std::filesystem::current_path().c_str());
        for (int i = 1; i < argc; ++i) {
            out << "arg=" << argv[i] << '\n';
            std::printf("arg=%s\n", argv[i]);
        }
        std::ifstream names(self.string() + ".env");
        for (std::string name; std::getline(names, name);) {
            const char* value = std::getenv(name.c_str());
            out << "env:" << name << (value ? "=" + std::string(value) : " unset") << '\n';
        }
        if (argc > 1)
            std::ofstream(self.string() + ".hash", std::ios::binary | std::ios::trunc)
                << hash_of(argv[1]) << '\n';
        if (!out)
            return 1;
    }
    std::fflush(stdout);
    std::fputs("done\n", stderr);
    // Readers never see half a record.
    if (std::rename(part.c_str(), log.c_str()) != 0)
        return 1;
    return number_in(self.string() + ".exit");
}
