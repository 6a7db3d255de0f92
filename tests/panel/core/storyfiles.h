#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "framework/dbdevice.h"
#include "framework/devicemanager.h"

// Sends the first overflow page of the record holding marker to a page beyond the file, so
// that reading that record fails while the rest of the file reads well. The file must be closed.
inline void DamageRecordHolding(const std::string& path, const std::string& marker)
{
    constexpr std::size_t kPage = 8192;
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), {});
    const std::size_t at = bytes.find(marker);
    ASSERT_NE(std::string::npos, at);
    const std::size_t nextPage = at / kPage * kPage + 16;
    const char beyond[4] = { '\xff', '\xff', '\x7f', '\0' };
    file.seekp(static_cast<std::streamoff>(nextPage));
    file.write(beyond, sizeof beyond);
}

// Closes every story file of the process (a fresh database device), as a restart would.
inline void CloseFiles()
{
    Tovask::DeviceManagerHolder::Instance().Register(Tovask::kDbDevicePath, new Tovask::DbDevice);
}
