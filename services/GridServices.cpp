// What every sheet control of a program that links the data services has
// from the start: sorting, filtering and grouping behind its model's seams,
// the clipboard and the filter dialogs behind its view commands, and charts
// and OLE objects in its cells and template files.
//
// Nothing names this file: the services' library tells the linker to keep
// it (services/CMakeLists.txt, by the symbol below), and its registration
// runs while the program starts, before any control is made.

#include "services/ListServices.h"
#include "services/chart/ChartServices.h"
#include "services/ole/OleServices.h"
#include "sheet/ViewCommands.h"

extern "C" {
// The symbol the linker is told to keep.
extern const int VorGridServicesLinked;
const int VorGridServicesLinked = 1;
}

namespace {

const bool Registered = [] {
    RegisterGridServices([](TCustomVorGrid &grid) { InstallListServices(grid); });
    InstallChartServices();
    InstallOleServices();
    return true;
}();

} // namespace
