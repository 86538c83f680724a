// The ciphers and hashes of the standard security handler (MD5, RC4, AES-CBC, SHA-2), taken
// from libgcrypt. Available() is false in a build without it; encrypted files then stay unread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kw::pdf {

bool CryptoAvailable();

// Digests; empty on failure. Sha2 takes 256, 384 or 512.
std::string Md5(std::string_view Data);
std::string Sha2(int Bits, std::string_view Data);

// RC4 is its own inverse.
std::string Rc4(std::string_view Key, std::string_view Data);

// AES-CBC with a 16- or 32-byte key. Decrypt takes the IV from the first 16 bytes of Data and
// removes the PKCS#5 padding when it is valid; a partial last block is dropped. The raw forms
// take an explicit IV and use no padding (Data must be whole blocks). Empty on failure.
std::string AesCbcDecrypt(std::string_view Key, std::string_view Data);
std::string AesCbcRaw(bool Encrypt, std::string_view Key, std::string_view Iv, std::string_view Data);

} // namespace kw::pdf
