/*
 * Checks how an rclone failure is put into the user's words and whether it means that the file is
 * missing. A table of error outputs is run through both questions, and since the exit code is 1 in
 * each row, the answers have to come from the error text.
 */
#include <gtest/gtest.h>

#include "panel/core/rclone.h"

namespace {

struct Said {
    const char* name;
    int exitCode;
    const char* err;
    const char* meaning; // what the explanation begins with
    bool notFound;
};

// rclone's own error lines; the digits of a port, a size or a clock are not a status code.
const Said kSaid[] = {
    { "refused on a port with 403 in it", 1,
        "2026/12/18 18:33:42 Failed: Propfind \"http://127.0.0.1:54037/a\": dial tcp "
        "127.0.0.1:54037: connect: connection refused",
        "无法连接到远程", false },
    { "refused on a port with 404 in it", 1,
        "Failed: Propfind \"http://127.0.0.1:40440/a\": dial tcp: connect: connection refused",
        "无法连接到远程", false },
    { "wrong password", 1, "Failed to cat: 401 Unauthorized", "远程拒绝了访问", false },
    { "forbidden", 1, "Failed: Forbidden: 403 Forbidden", "远程拒绝了访问", false },
    { "full", 1, "Failed to rcat: 507 Insufficient Storage", "远程空间不足", false },
    { "missing", 1, "Failed to cat: object not found", "rclone 出错", true },
    { "missing by status", 1, "Failed: Propfind: 404 Not Found", "rclone 出错", true },
};

// The explanation is compared by its beginning alone, so details may follow it. A missing file
// gets the general explanation; SaysNotFound is what sets it apart.
TEST(RcloneTest, ExplainsWhatRcloneSaidInTheUsersWords)
{
    for (const Said& said : kSaid) {
        Rclone::Result result;
        result.exitCode = said.exitCode;
        result.err = said.err;
        EXPECT_EQ(Rclone::Explain(result).rfind(said.meaning, 0), 0u)
            << said.name << ": " << Rclone::Explain(result);
        EXPECT_EQ(Rclone::SaysNotFound(result), said.notFound) << said.name;
    }
}

} // namespace
