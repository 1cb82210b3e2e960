// What the registry shares with the rest of the layer.
#pragma once

#include <string>

namespace plat {

// Name of the user the control side set; HKEY_CURRENT_USER is the key of
// that name under HKEY_USERS.
std::u16string CurrentUserName();

}  // namespace plat
