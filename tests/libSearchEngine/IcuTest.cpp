// CIcu on an installation without its own ICU data package: it reports "not loaded"
// and ICU keeps working with the system's data.
#include <gtest/gtest.h>
#include <unicode/ubrk.h>

#include "segment/Icu.h"

TEST(IcuTest, WithoutDataPackageReportsNotLoadedAndIcuStillWorks) {
    CIcu* icu = CSingleton<CIcu>::Instance();
    EXPECT_FALSE(icu->IsLoaded());
    EXPECT_EQ(CSingleton<CIcu>::Instance(), icu);

    const UChar text[] = {'a', 'b', ' ', 'c', 0};
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_WORD, "", text, 4, &status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    ubrk_first(it);
    EXPECT_EQ(ubrk_next(it), 2);
    ubrk_close(it);

    icu->Release();
    EXPECT_NE(CSingleton<CIcu>::Instance(), nullptr);
}
