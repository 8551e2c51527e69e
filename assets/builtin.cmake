# The built-in resources: one line per resource, MODULE|TYPE|ID|FILE, where MODULE is "-" for the
# executable's own resources and TYPE is "DDS" or "#10" (RT_RCDATA). Files are relative to this folder.
# Pictures and meshes are drawn by scripts/make-assets.py; assets/README.md says what each one is and
# who uses it.
set(GK_BUILTIN_TABLE
  # The executable's own resources.
  "-|DDS|107|shows/demo/demo.show"
  "-|DDS|2|builtin/exe/lake.png"
  "-|DDS|5|builtin/exe/splash.png"
  # The module resource library "common_res.dll": pictures and meshes ("DDS") ...
  "common_res.dll|DDS|6|builtin/common_res/006_border.bmp"
  "common_res.dll|DDS|7|builtin/common_res/007_flame_pattern.png"
  "common_res.dll|DDS|8|builtin/common_res/008_noise.png"
  "common_res.dll|DDS|38|builtin/common_res/038_ghost.png"
  "common_res.dll|DDS|41|builtin/common_res/041_fog.png"
  "common_res.dll|DDS|62|builtin/common_res/062_haze_bump.png"
  "common_res.dll|DDS|68|builtin/common_res/068_butterfly_body.x"
  "common_res.dll|DDS|69|builtin/common_res/069_butterfly_wing.x"
  "common_res.dll|DDS|70|builtin/common_res/070_clock.x"
  "common_res.dll|DDS|71|builtin/common_res/071_clock_face.png"
  "common_res.dll|DDS|72|builtin/common_res/072_clock_hands.png"
  "common_res.dll|DDS|89|builtin/common_res/089_water_bump.png"
  "common_res.dll|DDS|93|builtin/common_res/093_fire_pattern.png"
  "common_res.dll|DDS|95|builtin/common_res/095_bolt.png"
  "common_res.dll|DDS|98|builtin/common_res/098_bolt_sharp.png"
  # ... and the compiled-effect stand-ins ("#10") that select our GLSL by id.
  "common_res.dll|#10|63|builtin/common_res/effects/063.fx"
  "common_res.dll|#10|75|builtin/common_res/effects/075.fx"
  "common_res.dll|#10|76|builtin/common_res/effects/076.fx"
  "common_res.dll|#10|77|builtin/common_res/effects/077.fx"
  "common_res.dll|#10|78|builtin/common_res/effects/078.fx"
  "common_res.dll|#10|88|builtin/common_res/effects/088.fx"
  "common_res.dll|#10|90|builtin/common_res/effects/090.fx"
  "common_res.dll|#10|91|builtin/common_res/effects/091.fx"
  "common_res.dll|#10|92|builtin/common_res/effects/092.fx"
  "common_res.dll|#10|97|builtin/common_res/effects/097.fx"
  "common_res.dll|#10|102|builtin/common_res/effects/102.fx"
  "common_res.dll|#10|103|builtin/common_res/effects/103.fx"
  "common_res.dll|#10|116|builtin/common_res/effects/116.fx"
  "common_res.dll|#10|150|builtin/common_res/effects/150.fx"
  "common_res.dll|#10|151|builtin/common_res/effects/151.fx"
  "common_res.dll|#10|152|builtin/common_res/effects/152.fx"
  "common_res.dll|#10|153|builtin/common_res/effects/153.fx"
  "common_res.dll|#10|154|builtin/common_res/effects/154.fx"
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
