// The numbers of the driver's own messages. Their texts live in the
// driver's message file (msg/en_us/vexaexe.msg); each receives the number
// and, where marked WITH_ARG, one text argument.
#pragma once

#include <cstdint>

// X(name, number, argument): every driver message, once.
#define VEXA_DRIVER_MESSAGES(X)                  \
  X(MSG_LIST_EMPTY, -55900, NO_ARG)              \
  X(MSG_BAD_KEYWORD, -55901, WITH_ARG)           \
  X(MSG_NOT_IN_LIST, -55902, WITH_ARG)           \
  X(MSG_SECOND_CPU, -55903, NO_ARG)              \
  X(MSG_TOOL_FAILED, -55904, NO_ARG)             \
  X(MSG_FORBIDDEN_CHARACTER, -55905, WITH_ARG)   \
  X(MSG_RUNTIME_MISFIT, -55906, NO_ARG)          \
  X(MSG_SECOND_SUBSYSTEM, -55907, NO_ARG)        \
  X(MSG_FILE_IO, -55909, WITH_ARG)               \
  X(MSG_OPTION_IGNORED, -55910, WITH_ARG)        \
  X(MSG_LOG_OPEN, -55911, NO_ARG)                \
  X(MSG_NO_VQ_FILE, -55912, NO_ARG)              \
  X(MSG_TARGET_NAME_MISSING, -55913, NO_ARG)     \
  X(MSG_NOTHING_TO_COMPILE, -55914, NO_ARG)      \
  X(MSG_LOG_NAME_MISSING, -55915, NO_ARG)        \
  X(MSG_SECOND_FAMILY, -55917, NO_ARG)           \
  X(MSG_NAME_FILE_MISSING, -55918, NO_ARG)       \
  X(MSG_SECOND_TARGET_TYPE, -55919, NO_ARG)      \
  X(MSG_COMMAND_FILE_OPEN, -55920, WITH_ARG)     \
  X(MSG_NO_MEMORY, -55921, NO_ARG)               \
  X(MSG_PREPROCESSOR_FAILED, -55922, NO_ARG)     \
  X(MSG_NOTHING_TO_LINK, -55923, NO_ARG)         \
  X(MSG_FILE_OPEN, -55925, WITH_ARG)             \
  X(MSG_NO_COMPILER, -55926, NO_ARG)             \
  X(MSG_NO_LINKER, -55927, NO_ARG)               \
  X(MSG_NO_RESOURCE_COMPILER, -55928, NO_ARG)    \
  X(MSG_COMMAND_FILE_MISSING, -55929, NO_ARG)    \
  X(MSG_VECTOR_FULL, -55930, NO_ARG)             \
  X(MSG_NO_INPUT, -55931, NO_ARG)                \
  X(MSG_COMMAND_FILE_TOO_LONG, -55932, WITH_ARG) \
  X(MSG_FILTER_FAILED, -55933, NO_ARG)

#define VEXA_MESSAGE_ENUM(name, number, argument) name = number,
/// The driver's message numbers.
enum driver_message : int32_t { VEXA_DRIVER_MESSAGES(VEXA_MESSAGE_ENUM) };
#undef VEXA_MESSAGE_ENUM
