// Key derivation and checks of the standard security handler, revisions 2 to 6, for the empty
// user password; decryption of strings and streams with RC4 or AES.
#include "extract/pdf/PdfSecurity.h"

#include "extract/pdf/PdfCrypto.h"

#include <algorithm>

namespace kw::pdf {

namespace {

const unsigned char PasswordPad[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                       0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                       0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// A view of the 32 padding bytes, so they can be concatenated and compared like other strings.
std::string_view Pad() {
    return {reinterpret_cast<const char*>(PasswordPad), sizeof PasswordPad};
}

// The hash of revision 6 (an iterated SHA-2 mix keyed by AES-128), for a password and salt with
// no owner data, as the user password check uses it.
std::string Hash6(std::string_view Password, std::string_view Salt) {
    // Round zero hashes password plus salt. The k.size() check stops the loop if a hash ever comes
    // back shorter than the 32 bytes the AES key and IV need.
    std::string k = Sha2(256, std::string(Password) + std::string(Salt));
    for (int round = 0; round < 2048 && k.size() >= 32; ++round) {
        std::string k1;
        const std::string unit = std::string(Password) + k;
        // The AES input is 64 copies of password followed by the current k.
        k1.reserve(unit.size() * 64);
        for (int i = 0; i < 64; ++i)
            k1 += unit;
        std::string e =
            AesCbcRaw(true, std::string_view(k).substr(0, 16), std::string_view(k).substr(16, 16), k1);
        if (e.size() < 16) return {};
        unsigned sum = 0;
        for (int i = 0; i < 16; ++i)
            sum += static_cast<unsigned char>(e[static_cast<std::size_t>(i)]);
        // The byte sum of the first 16 cipher bytes, mod 3, picks SHA-256, 384 or 512. Example: a
        // sum of 100 gives 1, so SHA-384.
        k = Sha2(256 + 128 * static_cast<int>(sum % 3), e);
        // At least 64 rounds run. Example: after round 63 the loop ends if the last cipher byte is
        // at most 32.
        if (round >= 63 && static_cast<unsigned char>(e.back()) <= static_cast<unsigned>(round - 31)) break;
    }
    // SHA-384 and SHA-512 give more than 32 bytes; only the first 32 are the hash.
    return k.substr(0, std::min<std::size_t>(32, k.size()));
}

// The name under StmF or StrF selects a crypt filter in /CF, and that filter's CFM gives the
// cipher. A missing name, Identity, or an unknown CFM all mean no decryption.
TCryptMethod MethodOf(const TPdfObj& Encrypt, std::string_view FilterKey,
                      const std::function<const TPdfObj&(const TPdfObj&, std::string_view)>& Get) {
    const TPdfObj& name = Get(Encrypt, FilterKey);
    if (!name.Is(pkName)) return cmNone; // Identity when absent
    if (name.Str == "Identity") return cmNone;
    const TPdfObj& filter = Get(Get(Encrypt, "CF"), name.Str);
    const TPdfObj& cfm = Get(filter, "CFM");
    if (cfm.IsName("V2")) return cmRc4;
    if (cfm.IsName("AESV2")) return cmAesV2;
    if (cfm.IsName("AESV3")) return cmAesV3;
    return cmNone;
}

} // namespace

bool TPdfSecurity::Open(const TPdfObj& Encrypt, std::string_view FileId,
                        const std::function<const TPdfObj&(const TPdfObj&, std::string_view)>& Get) {
    if (!Get(Encrypt, "Filter").IsName("Standard") || !CryptoAvailable()) return false;
    const TPdfObj& vObj = Get(Encrypt, "V");
    const TPdfObj& rObj = Get(Encrypt, "R");
    const int v = vObj.Is(pkNum) ? static_cast<int>(vObj.Num) : 0;
    const int r = rObj.Is(pkNum) ? static_cast<int>(rObj.Num) : 0;
    const TPdfObj& o = Get(Encrypt, "O");
    const TPdfObj& u = Get(Encrypt, "U");
    if (!o.Is(pkStr) || !u.Is(pkStr)) return false;

    // /U holds a 32-byte hash, then an 8-byte validation salt, then an 8-byte key salt. With an
    // empty password, revision 5 reduces to SHA-256 of the salt alone.
    if (r == 5 || r == 6) {
        // AES-256: the key is unwrapped from /UE once the user hash checks out.
        const TPdfObj& ue = Get(Encrypt, "UE");
        if (u.Str.size() < 48 || !ue.Is(pkStr) || ue.Str.size() < 32) return false;
        std::string_view uv(u.Str);
        auto hash = [r](std::string_view salt) { return r == 6 ? Hash6("", salt) : Sha2(256, salt); };
        if (hash(uv.substr(32, 8)) != uv.substr(0, 32)) return false;
        std::string iv(16, '\0');
        // The file key is /UE decrypted under the key-salt hash with a zero IV; anything but 32
        // bytes fails.
        FKey = AesCbcRaw(false, hash(uv.substr(40, 8)), iv, std::string_view(ue.Str).substr(0, 32));
        if (FKey.size() != 32) return false;
        FStm = MethodOf(Encrypt, "StmF", Get);
        FStr = MethodOf(Encrypt, "StrF", Get);
        return true;
    }
    if (r < 2 || r > 4 || (v != 1 && v != 2 && v != 4)) return false;

    // Key length in bytes: 5 for revision 2. For revision 3 and up it comes from /Length in bits
    // (128 gives 16), and V 4 always uses 16.
    int bytes = 5;
    if (r >= 3) {
        const TPdfObj& len = Get(Encrypt, "Length");
        if (len.Is(pkNum) && len.Num >= 40 && len.Num <= 128) bytes = static_cast<int>(len.Num) / 8;
        if (v == 4) bytes = 16;
    }
    const TPdfObj& p = Get(Encrypt, "P");
    // /P is a signed 32-bit value, so -4 becomes 0xFFFFFFFC, appended low byte first.
    const auto perms = static_cast<std::uint32_t>(static_cast<std::int64_t>(p.Is(pkNum) ? p.Num : 0));
    std::string in(Pad());
    in += std::string_view(o.Str).substr(0, 32);
    for (int i = 0; i < 4; ++i)
        in += static_cast<char>((perms >> (8 * i)) & 0xFF);
    in += FileId;
    const TPdfObj& meta = Get(Encrypt, "EncryptMetadata");
    if (r >= 4 && meta.Is(pkBool) && meta.Num == 0) in += std::string(4, '\xFF');
    std::string key = Md5(in);
    if (key.size() != 16) return false;
    // Revision 3 and up re-hash the first `bytes` bytes of the key 50 times.
    if (r >= 3)
        for (int i = 0; i < 50; ++i)
            key = Md5(std::string_view(key).substr(0, static_cast<std::size_t>(bytes)));
    key.resize(static_cast<std::size_t>(bytes));

    // The empty user password is right when /U is what it encrypts to.
    if (r == 2) {
        if (Rc4(key, Pad()) != std::string_view(u.Str).substr(0, 32)) return false;
    } else {
        // MD5 of padding plus file ID is encrypted 20 times: first with the key, then with the key
        // XORed with 1 through 19. The result must match the first 16 bytes of /U.
        std::string check = Rc4(key, Md5(std::string(Pad()) + std::string(FileId)));
        for (int i = 1; i <= 19; ++i) {
            std::string k = key;
            for (char& c : k)
                c = static_cast<char>(c ^ i);
            check = Rc4(k, check);
        }
        if (check.size() != 16 || u.Str.compare(0, 16, check) != 0) return false;
    }
    FKey = key;
    if (v == 4) {
        FStm = MethodOf(Encrypt, "StmF", Get);
        FStr = MethodOf(Encrypt, "StrF", Get);
    } else
        FStm = FStr = cmRc4;
    return true;
}

// AESV3 uses the file key directly. The other methods derive a per-object key: MD5 of the file
// key, the low three bytes of Num and two bytes of Gen (low first), plus "sAlT" for AES.
std::string TPdfSecurity::Decrypt(std::string_view Data, std::uint32_t Num, std::uint16_t Gen,
                                  bool IsString) const {
    const TCryptMethod m = IsString ? FStr : FStm;
    if (m == cmNone) return std::string(Data);
    if (m == cmAesV3) return AesCbcDecrypt(FKey, Data);
    std::string in = FKey;
    in += static_cast<char>(Num & 0xFF);
    in += static_cast<char>((Num >> 8) & 0xFF);
    in += static_cast<char>((Num >> 16) & 0xFF);
    in += static_cast<char>(Gen & 0xFF);
    in += static_cast<char>((Gen >> 8) & 0xFF);
    if (m == cmAesV2) in += "sAlT";
    std::string key = Md5(in);
    // The object key is the file key length plus 5, capped at 16: a 5-byte file key gives 10
    // bytes, a 16-byte key gives 16.
    key.resize(std::min<std::size_t>(FKey.size() + 5, 16));
    return m == cmRc4 ? Rc4(key, Data) : AesCbcDecrypt(key, Data);
}

} // namespace kw::pdf
