# The built-in resources: one line per resource, MODULE|TYPE|ID|FILE, where MODULE is "-" for the
# executable's own resources. Files are relative to this folder. See assets/README.md for the table.
set(GK_BUILTIN_TABLE
  # the demo show, made by demo/make_demo.py
  "-|DDS|107|demo/demo.show"
)
set(GK_BUILTIN_ENTRIES "")
set(GK_BUILTIN_FILES "")
foreach(item ${GK_BUILTIN_TABLE})
  string(REPLACE "|" ";" parts "${item}")
  list(GET parts 3 file)
  list(APPEND GK_BUILTIN_FILES ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  list(REMOVE_AT parts 3)
  list(APPEND parts ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  string(REPLACE ";" "|" entry "${parts}")
  list(APPEND GK_BUILTIN_ENTRIES ${entry})
endforeach()
string(REPLACE ";" " " GK_BUILTIN_ENTRIES "${GK_BUILTIN_ENTRIES}")
