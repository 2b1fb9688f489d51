/*
 * Binds five component classes to the text names by which they are looked up; the strings are
 * data, so renaming a class must leave its string unchanged for existing scene files to keep
 * working.
 */
#include "services/service_components.h"

#include "platform/component_types.h"
#include "services/desktop_native_library.h"
#include "services/local_notification_handler.h"
#include "services/quillon_lib_handler.h"
#include "services/server_data_handler.h"
#include "state/game_data_handler.h"

namespace mr::game {

void register_service_components(ComponentTypes& types) {
    types.add<ServerDataHandler>("ServerDataHandler");
    types.add<GameDataHandler>("GameDataHandler");
    types.add<QuillonLibHandler_Quillon>("QuillonLibHandler_Quillon");
    types.add<LocalNotificationHandler_Quillon>("LocalNotificationHandler_Quillon");
    types.add<NativeOverlay>("NativeOverlay");
}

}  // namespace mr::game
