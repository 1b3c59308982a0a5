// What a desktop hands the drawing readers besides drawings: a FIFO, a device, a folder, and the
// 2 GB of an interrupted copy whose tail is zeros. Each is refused or ends with a message that
// says where, without waiting for a writer and without holding more than the drawing read so far.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "drawing_files/hpgl.h"
#include "model/core_error.h"
#include "support/test_support.h"

using namespace vellisk;

namespace {

// The process's peak resident memory in bytes so far.
long PeakBytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss * 1024L;
}

// Reads the whole file as the load does; the message that ended it, or "" when it ended well.
std::string ReadToEnd(const std::filesystem::path& path, std::int32_t kind, std::size_t* figures = nullptr) {
    Thpgl r;
    if (r.OpenInput(path, kind) != 0) return "open: " + r.OpenError();
    std::string error;
    std::size_t count = 0;
    try {
        while (!r.EndOfFile) {
            tfigura f;
            r.ReadFigure(f);
            count += f.Contour.empty() ? 0 : 1;
        }
    } catch (const CoreError& e) {
        error = e.what();
    }
    r.CloseInput();
    if (figures) *figures = count;
    return error;
}

}  // namespace

TEST(NotADrawing, AFifoADeviceAndAFolderAreRefusedByNameWithoutWaiting) {
    test::TempDir dir;
    const auto fifo = dir / "pipe.dxf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.nc");
    const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
        {fifo, "(a FIFO)"}, {"/dev/zero", "(a device)"}, {dir / "folder.nc", "is a folder"}};
    for (const auto& [path, what] : cases) {
        for (std::int32_t kind : {KindHpgl, KindDxf, KindGcode}) {
            SCOPED_TRACE(path.string() + " as kind " + std::to_string(kind));
            Thpgl r;
            // A FIFO opened for reading would wait here for a writer that never comes.
            EXPECT_NE(r.OpenInput(path, kind), 0);
            EXPECT_NE(r.OpenError().find(path.string()), std::string::npos) << r.OpenError();
            EXPECT_NE(r.OpenError().find(what), std::string::npos) << r.OpenError();
            EXPECT_NE(r.OpenInput(path, kind), Thpgl::kFileInUse);
        }
    }
}

TEST(NotADrawing, AZeroTailEndsTheReadAtItsOffsetInBoundedMemory) {
    test::TempDir dir;
    const std::vector<std::pair<std::int32_t, std::string>> starts = {
        {KindHpgl, "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0;PU;\n"},
        {KindDxf, "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nLINE\r\n8\r\n0\r\n10\r\n0\r\n20\r\n0\r\n11\r\n10\r\n21\r\n5\r\n"},
        {KindGcode, "G0 X0 Y0\nG1 Z-1\nG1 X10\nG1 Y10\n"}};
    for (const auto& [kind, start] : starts) {
        SCOPED_TRACE(kind);
        // An interrupted copy to a stick: a valid start, then 2 GB of zeros (sparse: no disk used).
        const auto path = dir / ("copy" + std::to_string(kind));
        test::WriteFileBytes(path, start);
        ASSERT_EQ(::truncate(path.c_str(), 2LL << 30), 0);
        const long before = PeakBytes();
        const std::string error = ReadToEnd(path, kind);
        EXPECT_LT(PeakBytes() - before, 256L << 20);
        // Where the drawing's last character is, so that the operator sees the copy broke off there.
        const std::string at = "byte " + std::to_string(start.find_last_not_of("\r\n") + 1) + ":";
        EXPECT_NE(error.find(at), std::string::npos) << error;
        std::filesystem::remove(path);
    }
}

TEST(NotADrawing, ALineBeyondTheBoundEndsTheReadWhereItBegins) {
    test::TempDir dir;
    // Garbage without a line end after a valid start, in a G-code and in a DXF drawing.
    const std::string first = "G0 X0 Y0\n";
    const auto path = dir / "garbage.nc";
    test::WriteFileBytes(path, first + std::string(3 << 20, 'Q'));
    const std::string error = ReadToEnd(path, KindGcode);
    EXPECT_NE(error.find("byte " + std::to_string(first.size()) + ": a line longer than"), std::string::npos) << error;
    test::WriteFileBytes(path, "0\r\nSECTION\r\n" + std::string(3 << 20, 'Q'));
    const std::string dxf = ReadToEnd(path, KindDxf);
    EXPECT_NE(dxf.find("byte 12: a line longer than"), std::string::npos) << dxf;
    // Blank lines are no drawing either: a megabyte of line ends after the last figure ends
    // the read as zeros do, and the figures before the padding were read.
    const auto padded = dir / "padded.nc";
    test::WriteFileBytes(padded, "G0 X0 Y0\nG1 X10 Y0\nG0 X20\n" + std::string(2 << 20, '\n'));
    std::size_t figures = 0;
    EXPECT_NE(ReadToEnd(padded, KindGcode, &figures).find("without a character"), std::string::npos);
    EXPECT_EQ(figures, 2u);
}
