/*
 * Seals strings with AES-256-GCM under a random 32-byte key kept in a file in the user's config
 * folder, created on the first protect. A sealed field is the mark, a 12-byte nonce, ciphertext as
 * long as the clear text, and a 16-byte tag, so sealing adds the mark plus 28 bytes. A mutex
 * serializes key reading and creation within the process; across processes, the key is published
 * by a hard link.
 */
#include "platform/protected_password.h"

#include "platform/xdg_folders.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {
namespace {

namespace fs = std::filesystem;

// Control byte, then a format letter and version.
constexpr char kMark[] = "\x01QP1";
// sizeof counts the terminator, which the mark leaves out.
constexpr size_t kMarkSize = sizeof kMark - 1;
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr char kKeyFile[] = "password.key";

using Key = std::array<unsigned char, kKeySize>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::mutex g_keyMutex;

fs::path KeyFolder() {
    return XdgConfigHome() / "quillmere";
}

bool ReadKey(const fs::path& path, Key& key) {
    // O_NOFOLLOW refuses a symbolic link at the key's own name.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    // The key is accepted only as a regular file owned by this effective user, with no group or
    // other permission bits, exactly 32 bytes long and read in one call; anything else counts as
    // no key.
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
              (info.st_mode & 077) == 0 && info.st_size == static_cast<off_t>(kKeySize) &&
              read(fd, key.data(), kKeySize) == static_cast<ssize_t>(kKeySize);
    close(fd);
    return ok;
}

// Another process may make the key at the same time: the key is written to a private file
// first and linked into place, so whichever link wins is the key both then read.
bool MakeKey(const fs::path& path) {
    Key key;
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        return false;
    }
    std::string temporary = (path.parent_path() / "password.key.XXXXXX").string();
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    bool written =
        write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && fsync(fd) == 0;
    close(fd);
    // The key is wiped from memory once written; the caller reads it back from the file.
    OPENSSL_cleanse(key.data(), key.size());
    // EEXIST means another process linked its key first. That counts as success, since the caller
    // then reads whichever key is in place. The temporary name is removed either way.
    bool linked = written && (link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST);
    unlink(temporary.c_str());
    return linked;
}

bool UserKey(bool create, Key& key) {
    std::lock_guard lock(g_keyMutex);
    fs::path path = KeyFolder() / kKeyFile;
    if (ReadKey(path, key)) {
        return true;
    }
    if (!create) {
        return false;
    }
    std::error_code error;
    // create_directories returns true only when it made a folder, so permissions are narrowed to
    // the owner only on a new folder.
    if (fs::create_directories(KeyFolder(), error)) {
        fs::permissions(KeyFolder(), fs::perms::owner_all, error);
    }
    return MakeKey(path) && ReadKey(path, key);
}

} // namespace

std::optional<std::string> ProtectForUser(const std::string& clearText) {
    Key key;
    // Protecting may create the key; unprotecting never does.
    if (!UserKey(true, key)) {
        return std::nullopt;
    }
    std::array<unsigned char, kNonceSize> nonce;
    std::string sealed;
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (context && RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) == 1) {
        std::string cipherText(clearText.size(), '\0');
        std::array<unsigned char, kTagSize> tag;
        int length = 0;
        int finalLength = 0;
        if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(),
                               nonce.data()) == 1 &&
            EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(cipherText.data()),
                              &length, reinterpret_cast<const unsigned char*>(clearText.data()),
                              static_cast<int>(clearText.size())) == 1 &&
            EVP_EncryptFinal_ex(context.get(), nullptr, &finalLength) == 1 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1) {
            sealed.assign(kMark, kMarkSize);
            sealed.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
            sealed += cipherText;
            sealed.append(reinterpret_cast<const char*>(tag.data()), tag.size());
        }
    }
    OPENSSL_cleanse(key.data(), key.size());
    // Any failed step leaves sealed empty; the key copy is wiped on both paths.
    if (sealed.empty()) {
        return std::nullopt;
    }
    return sealed;
}

bool IsProtectedForUser(const std::string& field) {
    // compare with a count returns non-zero for a field shorter than the mark, so short fields are
    // not taken as protected.
    return field.compare(0, kMarkSize, kMark, kMarkSize) == 0;
}

std::optional<std::string> UnprotectForUser(const std::string& field) {
    // The size check keeps cipherSize from underflowing; an empty clear text seals to just the
    // mark, nonce and tag.
    if (!IsProtectedForUser(field) || field.size() < kMarkSize + kNonceSize + kTagSize) {
        return std::nullopt;
    }
    Key key;
    if (!UserKey(false, key)) {
        return std::nullopt;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(field.data() + kMarkSize);
    size_t cipherSize = field.size() - kMarkSize - kNonceSize - kTagSize;
    const auto* cipherText = nonce + kNonceSize;
    std::string tag = field.substr(field.size() - kTagSize);
    std::string clearText(cipherSize, '\0');
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    // The tag must be set before the final call. That call fails when the nonce, ciphertext or tag
    // were altered or the key differs.
    bool opened =
        context &&
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
        EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(clearText.data()),
                          &length, cipherText, static_cast<int>(cipherSize)) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(context.get(), nullptr, &finalLength) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!opened) {
        return std::nullopt;
    }
    return clearText;
}

} // namespace qm
