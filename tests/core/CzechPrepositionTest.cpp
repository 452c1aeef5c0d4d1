/*
 * Checks CzechPreposition::FromBefore against a table of counts, each paired with the preposition
 * expected before it. A failing row prints its number.
 */
#include "core/CzechPreposition.h"

#include <gtest/gtest.h>

// "z"/"ze" before a number as the number is read: every count a screen may name.
TEST(CzechPreposition, ZeBeforeNumbersReadWithADifficultStart) {
    // The table shows that the choice is not fixed by the last digit alone. 150 takes "ze" but
    // 1500 takes "z", 1000000 takes "z" but 2000000 takes "ze", and the negative -4 takes the same
    // "ze" as 4.
    const struct {
        long long n;
        const char* preposition;
    } cases[] = {{0, "z"},       {1, "z"},       {2, "ze"},       {3, "ze"},   {4, "ze"},
                 {5, "z"},       {6, "ze"},      {7, "ze"},       {8, "z"},    {9, "z"},
                 {10, "z"},      {11, "z"},      {12, "ze"},      {13, "ze"},  {14, "ze"},
                 {15, "z"},      {16, "ze"},     {17, "ze"},      {18, "z"},   {19, "z"},
                 {20, "ze"},     {24, "ze"},     {30, "ze"},      {40, "ze"},  {45, "ze"},
                 {50, "z"},      {58, "z"},      {60, "ze"},      {70, "ze"},  {80, "z"},
                 {90, "z"},      {99, "z"},      {100, "ze"},     {150, "ze"}, {200, "ze"},
                 {300, "ze"},    {500, "z"},     {600, "ze"},     {800, "z"},  {1000, "z"},
                 {1500, "z"},    {2000, "ze"},   {3500, "ze"},    {5000, "z"}, {12000, "ze"},
                 {100000, "ze"}, {1000000, "z"}, {2000000, "ze"}, {-4, "ze"}};
    for (const auto& c : cases)
        EXPECT_EQ(CzechPreposition::FromBefore(c.n), QString::fromLatin1(c.preposition)) << c.n;
}
