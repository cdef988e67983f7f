# Warnings for the project's own targets; third-party headers come in as system headers.
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
if(QVP_WERROR)
  target_compile_options(project_warnings INTERFACE -Werror)
endif()
