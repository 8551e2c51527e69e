ps_3_0
defi i0, 8, 0, 1, 0
defb b0, true
def c40, 0.125, 0, 0, 0
dcl_texcoord0 v0.xy
dcl vPos.xy
dcl_2d s0
dcl_cube s1
mov r1, c40.y
loop aL, i0
add r2.xy, v0, c[aL].xy
texld r3, r2, s0
(p0.x) mad r1, r3, c40.x, r1
setp_gt p0.x, r3.x, c40.x
breakp p0.x
endloop
if b0
texldl r4, r1, s1
endif
call l2
mov oC0, r1
ret
label l2
rep i0
dsx r5, r1
break_lt r5.x, c0.x
endrep
ret
