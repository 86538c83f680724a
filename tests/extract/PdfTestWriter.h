// A tiny PDF writer for the extractor's tests and fuzz seeds: numbered objects, optional
// compressed streams, and a cross-reference table so that other readers accept the files too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

namespace kw::test {

inline std::string Deflate(const std::string& s) {
    uLongf n = compressBound(static_cast<uLong>(s.size()));
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(s.data()),
              static_cast<uLong>(s.size()), 9);
    out.resize(n);
    return out;
}

class TPdfWriter {
public:
    // Adds an object and returns its number; numbers start at 1.
    int Add(const std::string& body) {
        FObjects.push_back(body);
        return static_cast<int>(FObjects.size());
    }
    int AddStream(const std::string& data, const std::string& dictExtra = "", bool compress = false) {
        std::string d = compress ? Deflate(data) : data;
        std::string filter = compress ? "/Filter /FlateDecode " : "";
        return Add("<< /Length " + std::to_string(d.size()) + " " + filter + dictExtra + " >>\nstream\n" + d +
                   "\nendstream");
    }
    // Raw stream bytes, already encoded, under the dictionary given.
    int AddRawStream(const std::string& dict, const std::string& raw) {
        return Add("<< " + dict + " /Length " + std::to_string(raw.size()) + " >>\nstream\n" + raw +
                   "\nendstream");
    }
    void Set(int num, const std::string& body) { FObjects[static_cast<std::size_t>(num - 1)] = body; }
    int Reserve() { return Add("null"); }

    std::string Build(int root) const {
        std::string s = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < FObjects.size(); ++i) {
            offsets.push_back(s.size());
            s += std::to_string(i + 1) + " 0 obj\n" + FObjects[i] + "\nendobj\n";
        }
        std::size_t xref = s.size();
        s += "xref\n0 " + std::to_string(FObjects.size() + 1) + "\n0000000000 65535 f \n";
        for (std::size_t off : offsets) {
            char line[32];
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
            s += line;
        }
        s += "trailer\n<< /Size " + std::to_string(FObjects.size() + 1) + " /Root " + std::to_string(root) +
             " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return s;
    }

private:
    std::vector<std::string> FObjects;
};

// Widths of 500 for every code from 32 to 255, so that word gaps can be measured.
inline std::string Widths500() {
    std::string w = "/FirstChar 32 /LastChar 255 /Widths [";
    for (int i = 32; i <= 255; ++i)
        w += "500 ";
    return w + "]";
}

// One document whose pages show the content streams given, all with font /F1 (Helvetica with
// widths) and /F2 (the font dictionary passed, when not empty).
inline std::string SimplePdf(const std::vector<std::string>& pages, const std::string& font2 = "",
                             bool compress = false) {
    TPdfWriter w;
    int catalog = w.Reserve();
    int pagesObj = w.Reserve();
    int f1 = w.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding " +
                   Widths500() + " >>");
    int f2 = font2.empty() ? 0 : w.Add(font2);
    std::string res = "<< /Font << /F1 " + std::to_string(f1) + " 0 R" +
                      (f2 ? " /F2 " + std::to_string(f2) + " 0 R" : std::string()) + " >> >>";
    std::string kids;
    for (const auto& content : pages) {
        int c = w.AddStream(content, "", compress);
        int p = w.Add("<< /Type /Page /Parent " + std::to_string(pagesObj) + " 0 R /Resources " + res +
                      " /MediaBox [0 0 612 792] /Contents " + std::to_string(c) + " 0 R >>");
        kids += std::to_string(p) + " 0 R ";
    }
    w.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pagesObj) + " 0 R >>");
    w.Set(pagesObj, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    return w.Build(catalog);
}

} // namespace kw::test
