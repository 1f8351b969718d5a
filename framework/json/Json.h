// The JSON library in one include: values, the reader, the writers and the member access functions.
#pragma once

#include "framework/json/MemberAccess.h"
#include "framework/json/Reader.h"
#include "framework/json/Value.h"
#include "framework/json/Writer.h"
