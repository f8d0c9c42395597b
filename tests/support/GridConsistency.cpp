/*
 * Reports the problems a sheet control finds in itself as one non-fatal failure.
 */
#include "support/GridConsistency.h"

#include <gtest/gtest.h>

#include "sheet/VorGrids.h"

void ExpectConsistent(const TCustomVorGrid &grid)
{
    const QStringList problems = grid.CheckConsistency();
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
}
