#pragma once
// Registers the component types of sharing, rating, the social logins, push start-up and
// the result pages' interstitials.

namespace mr {
class ComponentTypes;
}

namespace mr::game {

void register_social_components(ComponentTypes& types);

}  // namespace mr::game
