// The skip rule itself: a test that skips, run only by the CTest tests
// skip_allowed_by_its_key and skip_refused_for_another_key (tests/CMakeLists.txt),
// which set GRIDSNIP_ALLOWED_SKIPS and read the verdict.
#include "TestSupport.h"

TEST(TSkip, DISABLED_SkipsForItsReason) {
    GRIDSNIP_SKIP("example-reason", "an example of a skip");
    ADD_FAILURE() << "a skip goes on with the test";
}
