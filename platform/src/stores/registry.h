// What the registry shares with the rest of the layer.
#pragma once

#include <string>

namespace plat {

// Name of the user the control side set (the owner of the user's jobs).
std::u16string CurrentUserName();

// Name of the profile the user's settings and folders are kept under: the
// one the control side set, else the user's name. HKEY_CURRENT_USER is the
// key of that name under HKEY_USERS, and the user's folders are under
// C:\Users\ with that name.
std::u16string CurrentProfileName();

}  // namespace plat
