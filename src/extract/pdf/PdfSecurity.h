// The standard security handler, opened with the empty user password: most "protected" files
// open without one, so every reader shows their text, and a search should find it too.
#pragma once

#include "extract/pdf/PdfObjects.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kw::pdf {

enum TCryptMethod : std::uint8_t { cmNone, cmRc4, cmAesV2, cmAesV3 };

class TPdfSecurity {
public:
    // Prepares decryption from the encryption dictionary (its values already resolved by Get) and
    // the first element of the file identifier. False when the file uses another handler, needs
    // a real password, or this build has no ciphers.
    bool Open(const TPdfObj& Encrypt, std::string_view FileId,
              const std::function<const TPdfObj&(const TPdfObj&, std::string_view)>& Get);

    // Plain bytes of a string or stream of object Num, generation Gen.
    std::string Decrypt(std::string_view Data, std::uint32_t Num, std::uint16_t Gen, bool IsString) const;

    // The file key (tests compare it with the one another tool derives).
    const std::string& FileKey() const { return FKey; }

private:
    TCryptMethod FStm = cmNone, FStr = cmNone;
    std::string FKey;
};

} // namespace kw::pdf
