// A small HTTP server on 127.0.0.1 for the download tests: it serves one fixed answer to every
// connection on an ephemeral port and records what it was asked. Besides answering at once it can
// behave as hostile servers do: hold each answer back until it is destroyed, send it one byte a
// second, or close the connection without a word.
#pragma once

#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
// <winsock2.h> brings the 16-bit era's Yield() macro, which would rename the program's Yield members.
#undef Yield

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kw::test {

class TWinsock {
public:
    TWinsock() {
        WSADATA data;
        FOk = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~TWinsock() {
        if (FOk) ::WSACleanup();
    }
    bool FOk;
};

enum TServe : unsigned char {
    svAnswer,     // the whole answer at once
    svHold,       // nothing until the server is destroyed (then the answer)
    svDrip,       // one byte a second
    svCloseEarly, // the request is read, then the connection closed without an answer
};

// One connection at a time.
class TLoopbackServer {
public:
    explicit TLoopbackServer(std::string Response, TServe Mode = svAnswer)
        : FResponse(std::move(Response)), FMode(Mode),
          FRelease(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        FListen = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        int len = sizeof addr;
        if (FListen == INVALID_SOCKET ||
            ::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(FListen, 8) != 0 ||
            ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        FPort = ntohs(addr.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~TLoopbackServer() {
        FStop = true;
        ::SetEvent(FRelease);
        if (FThread.joinable()) FThread.join();
        if (FListen != INVALID_SOCKET) ::closesocket(FListen);
        ::CloseHandle(FRelease);
    }
    unsigned short Port() const { return FPort; }
    std::vector<std::string> Requests() {
        std::lock_guard lock(FMutex);
        return FRequests;
    }

    // Headers, when given, end in CR LF each and replace the Content-Length the body would get.
    static std::string Answer(int Status, const std::string& Reason, const std::string& Body,
                              const std::string& Headers = {}) {
        return "HTTP/1.0 " + std::to_string(Status) + " " + Reason +
               "\r\nContent-Type: text/plain\r\nConnection: close\r\n" +
               (Headers.empty() ? "Content-Length: " + std::to_string(Body.size()) + "\r\n" : Headers) +
               "\r\n" + Body;
    }

private:
    void Serve() {
        while (!FStop) {
            fd_set set;
            FD_ZERO(&set);
            FD_SET(FListen, &set);
            timeval wait{0, 50000};
            if (::select(0, &set, nullptr, nullptr, &wait) <= 0) continue;
            SOCKET s = ::accept(FListen, nullptr, nullptr);
            if (s == INVALID_SOCKET) continue;
            DWORD timeout = 5000;
            ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
            std::string head;
            char buf[4096];
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
                const int got = ::recv(s, buf, sizeof buf, 0);
                if (got <= 0) break;
                head.append(buf, got);
            }
            {
                std::lock_guard lock(FMutex);
                FRequests.push_back(head);
            }
            if (FMode == svHold) ::WaitForSingleObject(FRelease, 20000);
            if (FMode == svDrip) {
                for (char c : FResponse)
                    if (::send(s, &c, 1, 0) != 1 || ::WaitForSingleObject(FRelease, 1000) == WAIT_OBJECT_0)
                        break;
            } else if (FMode != svCloseEarly) {
                ::send(s, FResponse.data(), static_cast<int>(FResponse.size()), 0);
            }
            ::shutdown(s, SD_SEND);
            ::closesocket(s);
        }
    }

    std::string FResponse;
    TServe FMode;
    HANDLE FRelease;
    SOCKET FListen = INVALID_SOCKET;
    unsigned short FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
    std::mutex FMutex;
    std::vector<std::string> FRequests;
};

// A loopback port with nobody listening: bound once to learn a free number, then released.
inline unsigned short RefusingPort() {
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::closesocket(s);
    return ntohs(addr.sin_port);
}

} // namespace kw::test
