# Warnings for the project's own targets; third-party headers come in as system headers.
add_library(project_warnings INTERFACE)
if(MSVC)
  # Sources are UTF-8 whatever the system's code page.
  target_compile_options(project_warnings INTERFACE /W4 /permissive- /utf-8)
  if(QVP_WERROR)
    target_compile_options(project_warnings INTERFACE /WX)
  endif()
else()
  target_compile_options(project_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
  if(QVP_WERROR)
    target_compile_options(project_warnings INTERFACE -Werror)
  endif()
endif()
