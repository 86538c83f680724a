// Fetching a text or a file over http(s) through the transports Windows offers, tried in turn
// because machines behind proxies, broken caches or locked-down settings refuse one or another:
// WinINet with the system's proxy settings, WinINet's whole-address request (with the proxy
// settings, then direct), and the system's URL moniker. The chain runs on a thread of its own;
// the caller waits for it at most until the deadline, which holds for the whole chain whatever the
// server does, or until it is stopped, and a moment longer for a cancelled transport to end. Only
// https addresses are fetched (certificates checked), plain http only from this machine; a few
// redirects are followed, never from https to http; only 2xx answers count.
#pragma once

#include "services/VersionCheck.h"

#include <stop_token>
#include <string>
#include <string_view>

namespace kw {

enum TDownloadStatus : unsigned char {
    dsOk,
    dsRefusedUrl, // not an address that may be fetched
    dsFailed,     // no transport got an answer (no network, refused, proxy, certificate...)
    dsHttpError,  // the server answered, but never with a 2xx status
    dsEmpty,      // a 2xx answer without content
    dsTimedOut,   // the deadline passed
    dsStopped,    // the caller stopped it
    dsFileError,  // the target file could not be written
};

struct TDownloadResult {
    TDownloadStatus Status = dsFailed;
    std::u16string Text;     // DownloadText: the body, UTF-8 or else the system code page
    unsigned HttpStatus = 0; // the last status a server answered with; 0 when none answered
};

// The body of a 2xx answer, non-empty after trimming. Bodies above 1 MiB are refused.
TDownloadResult DownloadText(std::u16string_view Url, std::u16string_view Agent,
                             unsigned DeadlineMs = VersionCheckDeadlineMs, std::stop_token Stop = {});

// Writes the body of a 2xx answer to File (an absolute drive path). The body goes to a new file
// beside it first, so that a failed download leaves an existing file as it was.
TDownloadResult DownloadToFile(std::u16string_view Url, std::u16string_view File, std::u16string_view Agent,
                               unsigned DeadlineMs = FileDownloadDeadlineMs, std::stop_token Stop = {});

// Opens an http or https address in the default browser; anything else is ignored, as are errors.
void OpenInBrowser(std::u16string_view Url);

} // namespace kw
