// Stands in for the compiler's tools (copied as enemies.exe, photos.exe or wine): writes the
// folder it runs in and its arguments to "<its own path>.log", one per line.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

int main(int argc, char* argv[])
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return 1;
    const std::string log = self.string() + ".log";
    const std::string part = log + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << "cwd=" << std::filesystem::current_path().string() << '\n';
        for (int i = 1; i < argc; ++i)
            out << "arg=" << argv[i] << '\n';
        if (!out)
            return 1;
    }
    // Readers never see half a record.
    return std::rename(part.c_str(), log.c_str()) == 0 ? 0 : 1;
}
