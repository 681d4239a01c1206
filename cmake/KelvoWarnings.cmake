# One set of warnings for all our own targets; -Werror in CI.
add_library(kelvo_warnings INTERFACE)
if(MSVC)
  target_compile_options(kelvo_warnings INTERFACE /W4 $<$<BOOL:${KELVO_WERROR}>:/WX>)
else()
  target_compile_options(kelvo_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
                         $<$<BOOL:${KELVO_WERROR}>:-Werror>)
endif()
