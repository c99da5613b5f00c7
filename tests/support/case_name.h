#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

// The name a parameterised case is listed and selected by (gtest_filter, ctest -R), the same at
// every listing: the text with each run of characters other than ASCII letters and digits made
// one "_", none at its end ("B frees A, not yet called." -> "B_frees_A_not_yet_called",
// ".project" -> "_project").
std::string case_name(std::string_view text);

// Names each case of a suite by one text field of its parameter:
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite, ::testing::ValuesIn(cases), named_by(&t_case::what));
template <typename T, typename Text>
auto named_by(Text T::*field)
{
    return [field](const ::testing::TestParamInfo<T> &info) { return case_name(info.param.*field); };
}

// The parameterised cases of this program that are named by their index alone ("Test/0"): their
// suite has no name generator, so what a ctest run reports under that name changes with the
// order of the cases.
std::vector<std::string> cases_named_by_index();
