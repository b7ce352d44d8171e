#include "FunctionTestCatalogue.h"

QList<FunctionTestGroup> buildFunctionTestGroups()
{
    // No function test is built yet; the Normal page lists nothing.
    return {};
}
