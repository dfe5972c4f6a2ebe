// The file copy's failures as Windows' copy reports them: one message form,
// "Could not copy <source> to <destination>: <the system's wording>", and the
// error number of the Win32 status, the same on the stand-in and on Windows.
#include <gtest/gtest.h>

#include <string>

#include "shared/copy_error.h"
#include "contract.h"
#include "platform.h"
#include "support/test_files.h"

namespace {

struct Row {
    const char* name;
    const char16_t* source;       // below a fresh folder that holds a.exe and a folder "taken"
    const char16_t* destination;  // the same
    std::int32_t status;          // the Win32 status the copy fails with
    const char* wine = nullptr;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const Row rows[] = {
    {"MissingSourceIsAFileNotFound", u"missing.exe", u"b.exe", sys::statusFileNotFound},
    // CreateFile opens no folder for reading without FILE_FLAG_BACKUP_SEMANTICS.
    {"AFolderAsTheSourceIsDenied", u"taken", u"b.exe", sys::statusAccessDenied},
    {"AMissingFolderOnTheWayIsAPathNotFound", u"a.exe", u"no\\such\\folder\\b.exe", sys::statusPathNotFound},
    // MoveFileEx does not replace a folder.
    {"AFolderUnderTheDestinationsNameIsDenied", u"a.exe", u"taken", sys::statusAccessDenied},
};

class Copy : public testing::TestWithParam<Row> {};

TEST_P(Copy, FailsAsWindowsCopyDoes) {
    const Row& row = GetParam();
    if (row.wine && contract::UnderWine()) GTEST_SKIP() << "Wine differs: " << row.wine;
    const std::u16string folder = testfiles::FreshFolder();
    testfiles::WriteFile(folder + u"\\a.exe", "program");
    testfiles::MakeFolder(folder + u"\\taken");
    const std::u16string source = folder + u"\\" + row.source, destination = folder + u"\\" + row.destination;
    try {
        sys::FileCopy(source, destination);
        ADD_FAILURE() << "copied";
    } catch (const sys::Error& error) {
        EXPECT_EQ(sys::ToAnsi(error.Message()), sys::ToAnsi(u"Could not copy " + source + u" to " + destination + u": " +
                                                            sys::StatusText(row.status)));
        EXPECT_EQ(error.Number(), sys::CopyErrorNumber(row.status));
    }
}

INSTANTIATE_TEST_SUITE_P(Contract, Copy, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The error numbers of a failed copy, by the Win32 status.
TEST(CopyErrorNumbers, AsWindowsCopyNumbersThem) {
    const struct {
        std::int32_t status, number;
    } numbers[] = {
        {sys::statusFileNotFound, 53}, {sys::statusPathNotFound, 76}, {sys::statusAccessDenied, 70},
        {sys::statusSharingViolation, 70}, {sys::statusDiskFull, 61}, {sys::statusHandleDiskFull, 61},
        {sys::statusIoDevice, 75}, {sys::statusInvalidParameter, 75},
    };
    for (const auto& n : numbers) EXPECT_EQ(sys::CopyErrorNumber(n.status), n.number) << n.status;
}

}  // namespace
