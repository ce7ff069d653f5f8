#pragma once
// Update-signing keys and signatures made by Debian's minisign in a temporary folder, so the
// verifier is checked against the real tool's files rather than against our own writer.
#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_minisign {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::string base64(const std::string& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A key pair in its own folder; signs files with a trusted comment of choice.
class Signer {
public:
    explicit Signer(const std::filesystem::path& folder) : folder_(folder) {
        std::filesystem::create_directories(folder_);
        run("minisign -G -W -f -p " + quoted(pub().string()) + " -s " + quoted(sec().string()));
    }

    // The Base64 text of the public-key file, as the build carries it.
    std::string public_key_text() const { return base64(read_file(pub())); }

    // The whole .minisig file for `bytes`.
    std::string sign(const std::string& bytes, const std::string& trusted_comment, bool legacy = false) const {
        auto file = folder_ / "payload";
        auto sig = folder_ / "payload.minisig";
        write_file(file, bytes);
        std::filesystem::remove(sig);
        run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + quoted(sec().string()) + " -m " +
            quoted(file.string()) + " -x " + quoted(sig.string()) + " -t " + quoted(trusted_comment));
        return read_file(sig);
    }

private:
    std::filesystem::path pub() const { return folder_ / "key.pub"; }
    std::filesystem::path sec() const { return folder_ / "key.sec"; }
    static void run(const std::string& command) {
        // A missing minisign fails the test: it is one of the test packages.
        if (std::system((command + " >/dev/null 2>&1 </dev/null").c_str()) != 0)
            throw std::runtime_error("minisign failed: " + command);
    }
    std::filesystem::path folder_;
};

inline std::filesystem::path temp_folder(const std::string& name) {
    auto folder = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace testing_minisign
