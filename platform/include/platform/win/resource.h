#pragma once
#include <platform/win/types.h>
