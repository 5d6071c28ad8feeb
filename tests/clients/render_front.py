# Renders one exported building with Cycles, as an artist would: an empty
# scene, the .glb imported as it is, a sun behind a camera that looks at the
# front of the building. Prints how many of the building's pixels came out
# near black ("near-black N of M building pixels").
#
#   blender -b --factory-startup --python-exit-code 1 --python render_front.py -- FILE.glb OUT.png
import sys

import bpy
import numpy

numpy.bool = bool  # Blender 3.4's glTF importer still uses the alias numpy 1.24 removed

glb, picture = sys.argv[sys.argv.index("--") + 1:]
WIDTH, HEIGHT = 160, 120

bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.gltf(filepath=glb)

# The building's box in Blender's z-up world.
low = [min(v[k] for o in bpy.context.scene.objects if o.type == "MESH"
           for v in (o.matrix_world @ vert.co for vert in o.data.vertices)) for k in range(3)]
high = [max(v[k] for o in bpy.context.scene.objects if o.type == "MESH"
            for v in (o.matrix_world @ vert.co for vert in o.data.vertices)) for k in range(3)]
centre = [(low[k] + high[k]) / 2 for k in range(3)]

# The front (glTF's +z) faces Blender's -y: camera there, level with the
# middle of the building, far enough to see all of it.
scene = bpy.context.scene
camera = bpy.data.objects.new("camera", bpy.data.cameras.new("camera"))
scene.collection.objects.link(camera)
distance = 2.5 * max(high[0] - low[0], high[2] - low[2])
camera.location = (centre[0], low[1] - distance, centre[2])
camera.rotation_euler = (1.5708, 0, 0)  # looking along +y
scene.camera = camera

sun = bpy.data.objects.new("sun", bpy.data.lights.new("sun", type="SUN"))
sun.data.energy = 4
sun.rotation_euler = (1.2, 0, 0.5)  # from the front, above and to one side
scene.collection.objects.link(sun)

scene.render.engine = "CYCLES"
scene.cycles.device = "CPU"
scene.cycles.samples = 8
scene.cycles.use_denoising = False  # Debian's Blender has no denoiser
scene.render.film_transparent = True  # the sky's pixels are not the building's
scene.render.resolution_x, scene.render.resolution_y = WIDTH, HEIGHT
scene.render.resolution_percentage = 100
scene.render.image_settings.file_format = "PNG"
scene.render.image_settings.color_mode = "RGBA"
scene.render.filepath = picture
bpy.ops.render.render(write_still=True)

pixels = numpy.array(bpy.data.images.load(picture).pixels[:]).reshape(-1, 4)
building = pixels[pixels[:, 3] > 0.5]
near_black = int((building[:, :3].max(axis=1) < 0.05).sum())
print(f"near-black {near_black} of {len(building)} building pixels")
