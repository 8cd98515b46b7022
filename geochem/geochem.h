#pragma once
// The calculations' most used names in one include.

#include "geochem/alkalinity.h"
#include "geochem/derived.h"
