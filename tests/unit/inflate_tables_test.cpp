// The fixed codes' tables, made by the compiler, against the table builder
// given the fixed code lengths: every root entry alike.
#include <gtest/gtest.h>

#include "read/inflate_tables.h"

TEST(InflateTables, FixedTablesMatchTheBuilder) {
    uint8_t lengths[LitLenSymbols + DistSymbols];
    FixedCodeLengths(lengths, lengths + LitLenSymbols);
    uint32_t litLen[LitLenTableSize], dist[DistTableSize];
    ASSERT_TRUE(BuildInflateTable(litLen, LitLenTableSize, lengths, LitLenSymbols, CodeKind::LitLen));
    ASSERT_TRUE(BuildInflateTable(dist, DistTableSize, lengths + LitLenSymbols, DistSymbols, CodeKind::Dist));
    for (uint32_t i = 0; i < (1u << LitLenRootBits); i++) EXPECT_EQ(litLen[i], FixedLitLenTable()[i]) << i;
    for (uint32_t i = 0; i < (1u << DistRootBits); i++) EXPECT_EQ(dist[i], FixedDistTable()[i]) << i;
}
