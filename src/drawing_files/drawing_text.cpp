/*
 * Reads drawing text from a string in memory or from a file, in fixed-size chunks, into one
 * buffer. In that buffer pos_ and end_ bound the unread bytes, and base_ is the text offset of
 * buf_[0]. Fill compacts the buffer and appends a chunk, ReadLine and GetChar consume from it, and
 * the blank-run checks cut off a read at too long a run of bytes at or below 0x20. The point
 * budget's error text, the number parsers (which accept ',' as the decimal point) and each read
 * figure's completion live here too.
 */
#include "drawing_files/drawing_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/core_error.h"
#include "platform/whole_file.h"
#include "settings/number_text.h"

namespace vellisk {

// A memory text is wholly in hand and opens no file. The blank-run scan may pull end_ back from
// the full length.
DrawingText::DrawingText(std::string bytes) : buf_(std::move(bytes)) {
    end_ = buf_.size();
    size_ = buf_.size();
    FindBlankRunInMemory();
}

// For a memory text, the new bounds are applied by rescanning from pos_ with end_ restored, so a
// larger bound also lifts an earlier cut. A file text meets them as it reads on.
void DrawingText::SetBounds(std::size_t line, std::size_t blank) {
    if (line > 0) maxLine_ = line;
    if (blank > 0) maxBlank_ = blank;
    if (!file_) {
        end_ = buf_.size();
        blankRunAhead_ = false;
        FindBlankRunInMemory();
    }
}

// The scan counts consecutive bytes at or below 0x20, and the first run to pass maxBlank_ moves
// end_ back to that run's start. For example, with maxBlank_ 3, "A" followed by four zeros gives
// run 4 at i=4, so end_ = 4+1-4 = 1 and only "A" stays readable.
void DrawingText::FindBlankRunInMemory() {
    std::size_t run = 0;
    for (std::size_t i = pos_; i < end_; ++i) {
        if (static_cast<unsigned char>(buf_[i]) > 0x20) {
            run = 0;
        } else if (++run > maxBlank_) {
            end_ = i + 1 - run;
            seen_ = end_;
            blankRunAhead_ = true;
            return;
        }
    }
}

// Any earlier text is closed first, and a chunk of 0 means kChunk. size_ is 0 when fstat fails.
// Nothing is read until the first Fill.
int DrawingText::Open(const std::filesystem::path& path, std::string* message, std::size_t chunk) {
    Close();
    std::string why;
    const int fd = OpenRegularFile(path, &why);
    if (fd < 0) {
        // EIO is returned when errno is 0, so a failure never returns 0.
        const int code = errno != 0 ? errno : EIO;
        if (message) *message = "Cannot open the file : " + why;
        return code;
    }
    struct stat st {};
    size_ = ::fstat(fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        const int code = errno != 0 ? errno : EIO;
        ::close(fd);
        if (message) *message = "Cannot open the file : " + path.string() + " (" + std::strerror(code) + ")";
        size_ = 0;
        return code;
    }
    file_.reset(f);
    path_ = path.string();
    chunk_ = chunk > 0 ? chunk : kChunk;
    buf_.assign(chunk_, '\0');
    return 0;
}

DrawingText DrawingText::FromFile(const std::filesystem::path& path) {
    DrawingText text;
    std::string message;
    if (text.Open(path, &message) != 0) throw CoreError::io(message);
    return text;
}

void DrawingText::Close() {
    file_.reset();
    buf_.clear();
    buf_.shrink_to_fit();
    pos_ = end_ = size_ = fetched_ = 0;
    base_ = seen_ = 0;
    blankRunAhead_ = false;
    lineNumber_ = 0;
    terminated_ = false;
}

bool DrawingText::Fill() {
    // A memory text never refills. If it was cut at a blank run, reaching the cut throws, so the
    // reader gets the error instead of a plain end.
    if (!file_) {
        if (blankRunAhead_) FailBlankRun();
        return false;
    }
    // base_ advances by the bytes dropped, which keeps base_ + index equal to the offset in the
    // text.
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        base_ += pos_;
        pos_ = 0;
    }
    // Always a whole chunk, so that chunk ends fall on fixed places of the file; the buffer
    // doubles when the unread rest (a long line) leaves no room for one.
    if (buf_.size() - end_ < chunk_) buf_.resize(std::max(end_ + chunk_, buf_.size() * 2));
    // A short read is kept. Only zero bytes means the end or an error.
    std::size_t got = std::fread(buf_.data() + end_, 1, chunk_, file_.get());
    if (got == 0) {
        if (std::ferror(file_.get())) throw CoreError::io("Cannot read the file : " + path_);
        file_.reset();  // the end: nothing more to read
        return false;
    }
    const std::size_t from = end_;
    end_ += got;
    fetched_ += got;
    // Only the new bytes are scanned, but seen_ carries over, so a run that spans chunks is
    // counted whole.
    CheckBlankRun(from);
    return true;
}

// The new bytes are walked backward to the last character above 0x20. If none is found, the run is
// base_ + end_ - seen_: with seen_ 100, base_ 0 and end_ 1200, the run is 1100, which fails a
// maxBlank_ of 1000.
void DrawingText::CheckBlankRun(std::size_t from) {
    for (std::size_t i = end_; i > from; --i) {
        if (static_cast<unsigned char>(buf_[i - 1]) > 0x20) {
            seen_ = base_ + i;
            return;
        }
    }
    if (base_ + end_ - seen_ > maxBlank_) {
        file_.reset();
        blankRunAhead_ = true;  // and so for every later read
        FailBlankRun();
    }
}

void DrawingText::FailBlankRun() const {
    // seen_ is where the blank run begins, the offset the message reports.
    throw CoreError::conversion("byte " + std::to_string(seen_) + ": more than " + std::to_string(maxBlank_) +
                                " bytes without a character (binary zeros or padding); the rest of the file is not read");
}

void DrawingText::FailLineTooLong() const {
    throw CoreError::conversion("byte " + std::to_string(base_ + pos_) + ": a line longer than " +
                                std::to_string(maxLine_) + " bytes; the rest of the file is not read");
}

bool DrawingText::ReadLine(std::string_view& line) {
    if (pos_ >= end_ && !Fill()) {
        line = {};
        terminated_ = false;
        return false;
    }
    // Offsets from pos_, which a refill may move.
    std::size_t i = 0;
    // The offset i stays valid across a refill, because Fill moves the line's start to pos_ 0, so
    // the scan resumes where it stopped.
    for (;;) {
        const char* data = buf_.data() + pos_;
        std::size_t n = end_ - pos_;
        while (i < n && data[i] != '\n' && data[i] != '\r') ++i;
        // This check runs on every pass, so a line with no end fails once it passes maxLine_
        // instead of growing the buffer without limit.
        if (i > maxLine_) FailLineTooLong();
        if (i < n || !Fill()) break;
    }
    std::size_t n = end_ - pos_;
    // Left false when the end of the file cut the line.
    terminated_ = i < n;
    std::size_t next = i;
    if (i < n) {
        // One line end: CR LF counts once, as does a lone CR or a lone LF. Whenever the line end
        // is the last byte in hand, the next chunk is pulled in now, while pos_ still marks the
        // line's start (so the refill keeps the line): after this, bytes remain in hand or the
        // file is done, and nothing loads a chunk over the line until the next read.
        next = i + 1;
        if (next == n) {
            Fill();
            n = end_ - pos_;
        }
        // The pair check runs after any refill, so a CR LF split across chunks is joined. For
        // example, "ab\r" ending one chunk and "\ncd" starting the next give "ab", then "cd".
        if (buf_[pos_ + i] == '\r' && next < n && buf_[pos_ + next] == '\n') {
            ++next;
            if (next == n) {
                Fill();
                n = end_ - pos_;
            }
        }
    }
    // The view points into buf_, so a later refill or move of the buffer invalidates it.
    line = std::string_view(buf_.data() + pos_, i);
    pos_ += next;
    ++lineNumber_;
    return true;
}

std::string PointBudget::Exceeded() const {
    char buf[96];
    // %.0f prints the limit with no fraction, for example 20000000 by default.
    std::snprintf(buf, sizeof buf, "the drawing needs more than %.0f points", limit_);
    return buf;
}

void PointBudget::Fail(const char* format, std::int64_t line) const {
    throw CoreError::range(std::string(format) + " line " + std::to_string(line) + ": " + Exceeded());
}

std::string_view TrimBlanks(std::string_view s) {
    // Every byte at or below 0x20 counts as blank, zeros and control bytes included.
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return s.substr(b, e - b);
}

bool ParseDrawingReal(std::string_view text, double& value) {
    // Text longer than 64 bytes is refused so that it fits buf. Commas become dots, so "1,5" reads
    // as 1.5.
    if (text.empty() || text.size() > 64) return false;
    char buf[64];
    for (std::size_t i = 0; i < text.size(); ++i) buf[i] = text[i] == ',' ? '.' : text[i];
    std::string_view dotted(buf, text.size());
    if (TrimBlanks(dotted).size() != dotted.size()) return false;  // the caller trims
    auto v = ParseNumberText(dotted, '.');
    if (!v) return false;
    value = *v;
    return true;
}

bool ParseDrawingInt(std::string_view text, std::int32_t& value) {
    if (TrimBlanks(text).size() != text.size()) return false;
    auto v = ParseIntegerText(text);
    // Values outside the 32-bit range are refused, not wrapped: 3000000000 fails.
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return false;
    value = static_cast<std::int32_t>(*v);
    return true;
}

void CompleteReadFigure(tfigura& f) {
    if (f.Contour.empty()) {
        f.Valid = false;
        return;
    }
    SetFigureExtents(f);
    const tpunkt& first = f.Contour.front();
    const tpunkt& last = f.Contour.back();
    // A figure is open when its ends differ or it has fewer than three points. It is valid only if
    // two neighbouring points differ, so (0,0),(0,0) is open and invalid.
    f.Open = last.X != first.X || last.Y != first.Y || f.Contour.size() < 3;
    bool valid = false;
    for (std::size_t i = 1; i < f.Contour.size() && !valid; ++i)
        valid = f.Contour[i].X != f.Contour[i - 1].X || f.Contour[i].Y != f.Contour[i - 1].Y;
    f.Valid = valid;
}

}  // namespace vellisk
