# The program's button, bar and tip images, drawn at build time into the Resources folder.
# Included by resources/program, whose target veltrix_resource_files installs them; each
# image is one file whose pixel size is its size in DIPs:
#   - tool and bar buttons (40 x 40): a 24 x 24 square icon, centred at its own size;
#   - the mode buttons and the About button (136 x 40): a 128 x 32 picture, which the button
#     shows in its 4-DIP inset without stretching;
#   - tip images: 20 x 20, the square into which a tip is drawn; they are also the sliders'
#     icons (at most 24 high).
# One style: round-capped 2-pixel slate strokes on a transparent ground, blue and red for
# the few accents.

set(ink "rgb(47,59,72)")
set(accent "rgb(31,111,208)")
set(red "rgb(217,52,43)")
set(white "rgb(255,255,255)")

# veltrix_draw_image(<file name> <width> <height> <MVG drawing>): appends the output to
# VELTRIX_DRAWN_IMAGES in the including scope.
function(veltrix_draw_image name width height drawing)
  set(out ${resources_out}/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${resources_out}
    COMMAND ${VELTRIX_CONVERT} -size ${width}x${height} xc:none -fill none -stroke ${ink} -strokewidth 2
            -draw "stroke-linecap round stroke-linejoin round ${drawing}" PNG32:${out}
    DEPENDS ${CMAKE_CURRENT_LIST_FILE}
    VERBATIM)
  set(VELTRIX_DRAWN_IMAGES ${VELTRIX_DRAWN_IMAGES} ${out} PARENT_SCOPE)
endfunction()

set(VELTRIX_DRAWN_IMAGES)

# Glyphs shared by several images, on a 24 x 24 grid.
set(camera "roundrectangle 2,7 16,18 2,2 polygon 16,11 22,8 22,17 16,14")
set(pencil "polygon 4,20 5,15 16,4 20,8 9,19 line 14,6 18,10")
set(magnifier "circle 10,10 10,4 stroke-width 3 line 14.5,14.5 20,20 stroke-width 2 line 7,10 13,10")
set(tray "path 'M 3,14 L 3,20 L 21,20 L 21,14'")
set(page "path 'M 6,3 L 15,3 L 19,7 L 19,21 L 6,21 Z'")
set(fold "path 'M 15,3 L 15,7 L 19,7'")

# Top bar: the mode buttons and About.
veltrix_draw_image(button_livemode.png 128 32 "translate 52,4 ${camera}")
veltrix_draw_image(button_playbackmode.png 128 32
  "translate 52,4 circle 12,12 12,3 fill ${accent} stroke none polygon 10,8 10,16 16,12")
veltrix_draw_image(button_drawingmode.png 128 32 "translate 52,4 ${pencil}")
veltrix_draw_image(About.png 128 32
  "translate 52,4 circle 12,12 12,3 line 12,11 12,17 fill ${ink} stroke none circle 12,7.5 12,8.8")

# Left bar.
veltrix_draw_image(button_undo.png 24 24 "path 'M 9,5 L 4,10 L 9,15' path 'M 4,10 L 15,10 A 5,5 0 0 1 15,20 L 10,20'")
veltrix_draw_image(button_redo.png 24 24 "path 'M 15,5 L 20,10 L 15,15' path 'M 20,10 L 9,10 A 5,5 0 0 0 9,20 L 14,20'")
veltrix_draw_image(button_eraseall.png 24 24
  "line 4,7 20,7 path 'M 9,7 L 9,4 L 15,4 L 15,7' path 'M 6,7 L 7,21 L 17,21 L 18,7' line 10,11 10,17 line 14,11 14,17")
veltrix_draw_image(button_snapshoot.png 24 24
  "roundrectangle 3,7 21,20 2,2 circle 12,13.5 12,9.5 fill ${ink} stroke none rectangle 8,4 13,7")
veltrix_draw_image(button_import.png 24 24 "${tray} line 12,3 12,15 path 'M 8,11 L 12,15 L 16,11'")
veltrix_draw_image(button_export.png 24 24 "${tray} line 12,15 12,3 path 'M 8,7 L 12,3 L 16,7'")
veltrix_draw_image(button_freeze.png 24 24
  "stroke ${accent} line 12,3 12,21 line 4.2,7.5 19.8,16.5 line 4.2,16.5 19.8,7.5 path 'M 9.5,4.5 L 12,7 L 14.5,4.5' path 'M 9.5,19.5 L 12,17 L 14.5,19.5'")
veltrix_draw_image(button_selftimer.png 24 24
  "circle 12,14 12,7 line 12,14 12,10 line 12,14 15,14 line 9,3 15,3 line 12,3 12,7")
veltrix_draw_image(button_fliph.png 24 24
  "fill ${ink} polygon 10,6 10,18 3,18 fill none polygon 14,6 14,18 21,18 stroke ${accent} stroke-dasharray 2 3 line 12,3 12,21")
veltrix_draw_image(button_flipv.png 24 24
  "fill ${ink} polygon 6,10 18,10 18,3 fill none polygon 6,14 18,14 18,21 stroke ${accent} stroke-dasharray 2 3 line 3,12 21,12")
veltrix_draw_image(button_wb.png 24 24 "circle 12,12 12,4 fill ${ink} path 'M 12,4 A 8,8 0 0 0 12,20 Z'")

# Right bar: the drawing tools.
veltrix_draw_image(button_pencil.png 24 24 "${pencil}")
veltrix_draw_image(button_eraser.png 24 24
  "polygon 4,14 12,6 19,13 11,21 fill ${accent} polygon 4,14 8,10 15,17 11,21 fill none line 11,21 21,21")
veltrix_draw_image(button_line.png 24 24 "line 5,19 19,5 fill ${ink} stroke none circle 5,19 5,21 circle 19,5 19,7")
veltrix_draw_image(button_arrow.png 24 24 "line 5,19 18,6 path 'M 10,6 L 18,6 L 18,14'")
veltrix_draw_image(button_restangle.png 24 24 "rectangle 4,6 20,18")
veltrix_draw_image(button_ellipse.png 24 24 "ellipse 12,12 8,6 0,360")
veltrix_draw_image(button_text.png 24 24 "line 6,5 18,5 line 12,5 12,19 line 9,19 15,19")
veltrix_draw_image(button_selection.png 24 24 "stroke-dasharray 3 2 rectangle 4,5 20,19")
veltrix_draw_image(button_cut.png 24 24 "circle 7,18 7,21 circle 17,18 17,21 line 9,16 17,4 line 15,16 7,4")
veltrix_draw_image(button_create.png 24 24 "rectangle 4,4 15,15 fill ${white} rectangle 9,9 20,20")

# Bottom bar: live row.
veltrix_draw_image(button_settings.png 24 24
  "circle 12,12 12,7 circle 12,12 12,10 line 12,5.5 12,3 line 12,18.5 12,21 line 5.5,12 3,12 line 18.5,12 21,12 line 16.6,7.4 18.4,5.6 line 7.4,7.4 5.6,5.6 line 16.6,16.6 18.4,18.4 line 7.4,16.6 5.6,18.4")
veltrix_draw_image(button_recordstart.png 24 24 "circle 12,12 12,3 fill ${red} stroke none circle 12,12 12,6")
veltrix_draw_image(button_recordstop.png 24 24 "circle 12,12 12,3 fill ${red} stroke none rectangle 8,8 16,16")
veltrix_draw_image(button_autofocus.png 24 24
  "path 'M 4,9 L 4,4 L 9,4' path 'M 15,4 L 20,4 L 20,9' path 'M 20,15 L 20,20 L 15,20' path 'M 9,20 L 4,20 L 4,15' fill ${accent} stroke none circle 12,12 12,14.5")
veltrix_draw_image(button_zoom_out.png 24 24 "${magnifier}")
veltrix_draw_image(button_zoom_in.png 24 24 "${magnifier} line 10,7 10,13")

# Bottom bar: playback and drawing rows.
veltrix_draw_image(button_openfile.png 24 24 "path 'M 3,6 L 9,6 L 11,8 L 21,8 L 21,19 L 3,19 Z'")
veltrix_draw_image(button_playstart.png 24 24 "fill ${accent} stroke ${accent} polygon 8,5 8,19 19,12")
veltrix_draw_image(button_playstop.png 24 24 "fill ${ink} stroke none rectangle 6,5 10,19 rectangle 14,5 18,19")
veltrix_draw_image(button_pagewhite.png 24 24 "fill ${white} ${page} fill none ${fold}")
veltrix_draw_image(button_pageblack.png 24 24 "fill ${ink} ${page} fill none stroke ${white} stroke-width 1.5 ${fold}")

# Attribute bar.
veltrix_draw_image(button_font.png 24 24 "path 'M 5,20 L 12,4 L 19,20' line 8,14 16,14")

# Tips, also the sliders' icons.
veltrix_draw_image(tip_aspectratio.png 20 20
  "rectangle 2,5 18,15 stroke-width 1.5 path 'M 5,10 L 5,8 L 7,8' path 'M 15,10 L 15,12 L 13,12'")
veltrix_draw_image(tip_width.png 20 20
  "stroke-width 1 line 3,4 17,4 stroke-width 2.5 line 3,9.5 17,9.5 stroke-width 4 line 3,15.5 17,15.5")
veltrix_draw_image(tip_brightness.png 20 20
  "line 10,1.5 10,3.5 line 10,16.5 10,18.5 line 1.5,10 3.5,10 line 16.5,10 18.5,10 line 4,4 5.4,5.4 line 14.6,14.6 16,16 line 4,16 5.4,14.6 line 14.6,5.4 16,4 fill ${accent} stroke none circle 10,10 10,6")
veltrix_draw_image(tip_rotate.png 20 20 "path 'M 16,10 A 6,6 0 1 1 13,4.8' path 'M 9.5,3 L 13,4.8 L 11.5,8.5'")
veltrix_draw_image(tip_volume.png 20 20
  "path 'M 13,7 A 4,4 0 0 1 13,13' path 'M 15.5,4.5 A 7,7 0 0 1 15.5,15.5' fill ${ink} stroke none polygon 2,7.5 5.5,7.5 10,3.5 10,16.5 5.5,12.5 2,12.5")
veltrix_draw_image(tip_preview.png 20 20 "roundrectangle 2,6 13,15 2,2 polygon 13,9.5 18,7 18,14 13,11.5")
veltrix_draw_image(tip_wbmode.png 20 20 "circle 10,10 10,3 fill ${ink} path 'M 10,3 A 7,7 0 0 0 10,17 Z'")
