// The main of every GoogleTest executable. GoogleTest ends a run whose skipped tests are the only
// ones not passed with exit code 0; this main gives 77 instead, which CTest counts as a skip
// (SKIP_RETURN_CODE), so a check that could not run is never reported as passed. Failures still
// give 1, whether or not something was skipped.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (RUN_ALL_TESTS() != 0) return 1;
    constexpr int kSkipped = 77;
    return testing::UnitTest::GetInstance()->skipped_test_count() > 0 ? kSkipped : 0;
}
