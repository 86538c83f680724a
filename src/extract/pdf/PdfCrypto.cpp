// Cipher and hash primitives over libgcrypt, initialised once on first use.
#include "extract/pdf/PdfCrypto.h"

#if KW_HAVE_GCRYPT
#include <gcrypt.h>
#endif

#include <mutex>

namespace kw::pdf {

#if KW_HAVE_GCRYPT

namespace {

// Returns whether libgcrypt passed its version check. std::call_once runs the setup a single time
// even with concurrent callers, and a failed check leaves ok false for every later call.
bool Init() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        // The running library must be at least as new as the header this was built against;
        // otherwise setup ends here and every primitive reports failure.
        if (!gcry_check_version(GCRYPT_VERSION)) return;
        // Nothing secret is held: the password is empty, so locked secure memory is not needed.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        // libgcrypt expects initialisation to be declared finished before any hashing or cipher
        // call.
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        ok = true;
    });
    return ok;
}

// The output is sized by the algorithm's digest length, for example 16 bytes for MD5 or 32 for
// SHA-256, and is filled by a single one-shot hash call.
std::string Digest(int Algo, std::string_view Data) {
    if (!Init()) return {};
    std::string out(gcry_md_get_algo_dlen(Algo), '\0');
    gcry_md_hash_buffer(Algo, out.data(), Data.data(), Data.size());
    return out;
}

// Owns one cipher handle.
class TCipher {
public:
    // Leaves the handle null when the library did not initialise or the open failed; callers test
    // Get() before any use.
    TCipher(int Algo, int Mode) {
        if (Init() && gcry_cipher_open(&FH, Algo, Mode, 0) != 0) FH = nullptr;
    }
    // Closes only a handle that was opened. Copying is deleted, so no handle is closed twice.
    ~TCipher() {
        if (FH) gcry_cipher_close(FH);
    }
    TCipher(const TCipher&) = delete;
    TCipher& operator=(const TCipher&) = delete;
    gcry_cipher_hd_t Get() const { return FH; }

private:
    gcry_cipher_hd_t FH = nullptr;
};

} // namespace

bool CryptoAvailable() {
    return Init();
}

std::string Md5(std::string_view Data) {
    return Digest(GCRY_MD_MD5, Data);
}

std::string Sha2(int Bits, std::string_view Data) {
    switch (Bits) {
    case 256:
        return Digest(GCRY_MD_SHA256, Data);
    case 384:
        return Digest(GCRY_MD_SHA384, Data);
    case 512:
        return Digest(GCRY_MD_SHA512, Data);
    default:
        return {};
    }
}

// An empty key is refused before it reaches the library. Empty data yields an empty result, which
// looks the same as a failure.
std::string Rc4(std::string_view Key, std::string_view Data) {
    TCipher c(GCRY_CIPHER_ARCFOUR, GCRY_CIPHER_MODE_STREAM);
    if (!c.Get() || Key.empty() || gcry_cipher_setkey(c.Get(), Key.data(), Key.size()) != 0) return {};
    std::string out(Data);
    if (!out.empty() && gcry_cipher_decrypt(c.Get(), out.data(), out.size(), nullptr, 0) != 0) return {};
    return out;
}

// The key length chooses AES-128 or AES-256. The data must be whole 16-byte blocks because no
// padding is added or removed, and the work is done on a copy.
std::string AesCbcRaw(bool Encrypt, std::string_view Key, std::string_view Iv, std::string_view Data) {
    if ((Key.size() != 16 && Key.size() != 32) || Iv.size() != 16 || Data.size() % 16 != 0) return {};
    TCipher c(Key.size() == 16 ? GCRY_CIPHER_AES128 : GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_CBC);
    if (!c.Get() || gcry_cipher_setkey(c.Get(), Key.data(), Key.size()) != 0 ||
        gcry_cipher_setiv(c.Get(), Iv.data(), Iv.size()) != 0)
        return {};
    std::string out(Data);
    if (out.empty()) return out;
    auto rc = Encrypt ? gcry_cipher_encrypt(c.Get(), out.data(), out.size(), nullptr, 0)
                      : gcry_cipher_decrypt(c.Get(), out.data(), out.size(), nullptr, 0);
    return rc == 0 ? out : std::string();
}

#else

// In a build without libgcrypt every primitive reports failure: false, or an empty string.
bool CryptoAvailable() {
    return false;
}
std::string Md5(std::string_view) {
    return {};
}
std::string Sha2(int, std::string_view) {
    return {};
}
std::string Rc4(std::string_view, std::string_view) {
    return {};
}
std::string AesCbcRaw(bool, std::string_view, std::string_view, std::string_view) {
    return {};
}

#endif

// Needs the 16-byte IV plus at least one block. Example: 45 bytes give a 16-byte IV and a body of
// (45 - 16) / 16 * 16 = 16 bytes; the trailing 13 bytes are dropped.
std::string AesCbcDecrypt(std::string_view Key, std::string_view Data) {
    if (Data.size() < 32) return {};
    std::string_view body = Data.substr(16, (Data.size() - 16) / 16 * 16);
    std::string out = AesCbcRaw(false, Key, Data.substr(0, 16), body);
    if (!out.empty()) {
        // The padding length comes from the last byte alone. A value of 4 on a 32-byte result
        // trims it to 28 bytes; a value outside 1..16 leaves the result as decrypted.
        auto pad = static_cast<unsigned char>(out.back());
        if (pad >= 1 && pad <= 16 && pad <= out.size()) out.resize(out.size() - pad);
    }
    return out;
}

} // namespace kw::pdf
