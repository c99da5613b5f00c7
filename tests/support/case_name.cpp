/*
 * Builds gtest case names from free text, and lists the value-parameterised cases whose last name
 * part is only digits by walking every suite and test in the gtest registry.
 */
#include "case_name.h"

namespace {

bool is_name_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

std::string case_name(std::string_view text)
{
    std::string name;
    bool gap = false;
    for (const char c : text) {
        if (!is_name_character(c)) {
            gap = true;
            continue;
        }
        // The "_" is added only when a name character follows a gap, so trailing gaps vanish and a
        // leading one stays: " a b." gives "_a_b".
        if (gap)
            name += '_';
        gap = false;
        name += c;
    }
    return name;
}

std::vector<std::string> cases_named_by_index()
{
    std::vector<std::string> found;
    const ::testing::UnitTest &program = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < program.total_test_suite_count(); ++s) {
        const ::testing::TestSuite &suite = *program.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo &test = *suite.GetTestInfo(t);
            const std::string_view name = test.name();
            // rfind gives npos when there is no "/", and npos + 1 wraps to 0, so the whole name is
            // checked.
            const std::string_view last = name.substr(name.rfind('/') + 1);
            if (test.value_param() != nullptr
                && last.find_first_not_of("0123456789") == std::string_view::npos)
                found.push_back(std::string(suite.name()) + '.' + test.name());
        }
    }
    return found;
}
