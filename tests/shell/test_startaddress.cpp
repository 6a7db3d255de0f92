#include "shell/startaddress.h"

#include <gtest/gtest.h>

TEST(StartAddress, BuiltInDigitsStandForTheVendorsSite)
{
    EXPECT_EQ(StartAddress::builtIn(), QByteArray("http://www.velmora.cn"));
    EXPECT_EQ(StartAddress::builtIn().size(), 21);
}

TEST(StartAddress, DecodesPairsHighDigitFirstWithTheKeyRepeating)
{
    // 0x41 ^ 0x01 = 0x40 '@', 0x62 ^ 0x02 = 0x60 '`', 0x63 ^ 0x01 = 0x62 'b'
    EXPECT_EQ(StartAddress::decode("416263", QByteArray("\x01\x02", 2)), QByteArray("@`b"));
    // Letters count from 'a' = 10: "fa" is 0xfa.
    EXPECT_EQ(StartAddress::decode("fa", QByteArray("\x0f", 1)), QByteArray("\xf5"));
    EXPECT_EQ(StartAddress::decode("4", QByteArray("\x01", 1)), QByteArray());
}
