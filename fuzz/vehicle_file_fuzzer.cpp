// Vehicle tuning files (vehicles/bus_types.json): every entry read and checked.

#include "fuzz_support.h"
#include "platform/log.h"
#include "platform/vehicle_controller.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = mr::fuzz::write_input("bus_types.json", data, size);
    mr::Log log(false);
    mr::VehicleCatalog catalog;
    catalog.load_file(file, "bus_types", log);
    return 0;
}
