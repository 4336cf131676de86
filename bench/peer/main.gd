# Draws a draw list written by peer_draw_list (JSON) and times its frames: the general-purpose
# engine's side of bench/peer/run. Arguments after "--": LIST.json FRAMES [SCREENSHOT.png]
extends Spatial

var frames_wanted = 600
var screenshot = ""
var times = []
var last_usec = 0
var first_frame_msec = -1

func _ready():
	# Frames one after another, as the game's --unpaced: neither side waits for the display.
	OS.vsync_enabled = false
	Engine.target_fps = 0
	var args = OS.get_cmdline_args()
	var user = []
	var after = false
	for a in args:
		if after:
			user.append(a)
		elif a == "--":
			after = true
	if user.size() == 0:
		user = args  # older builds pass the user arguments without the separator
	var list_path = user[0]
	if user.size() > 1:
		frames_wanted = int(user[1])
	if user.size() > 2:
		screenshot = user[2]
	var f = File.new()
	if f.open(list_path, File.READ) != OK:
		printerr("peer: cannot read ", list_path)
		get_tree().quit(1)
		return
	var parsed = JSON.parse(f.get_as_text())
	f.close()
	if parsed.error != OK:
		printerr("peer: bad JSON in ", list_path)
		get_tree().quit(1)
		return
	build(parsed.result)
	last_usec = OS.get_ticks_usec()

func to_transform(m):
	# A column-major 4x4 matrix.
	var basis = Basis(Vector3(m[0], m[1], m[2]), Vector3(m[4], m[5], m[6]), Vector3(m[8], m[9], m[10]))
	return Transform(basis, Vector3(m[12], m[13], m[14]))

func build(list):
	var meshes = []
	for m in list["meshes"]:
		var arrays = []
		arrays.resize(Mesh.ARRAY_MAX)
		var p = m["positions"]
		var n = m["normals"]
		var c = m["colors"]
		var vertices = PoolVector3Array()
		var normals = PoolVector3Array()
		var colors = PoolColorArray()
		for i in range(p.size() / 3):
			vertices.append(Vector3(p[3 * i], p[3 * i + 1], p[3 * i + 2]))
			normals.append(Vector3(n[3 * i], n[3 * i + 1], n[3 * i + 2]))
			colors.append(Color(c[4 * i], c[4 * i + 1], c[4 * i + 2], c[4 * i + 3]))
		var indices = PoolIntArray()
		for k in m["indices"]:
			indices.append(int(k))
		arrays[Mesh.ARRAY_VERTEX] = vertices
		arrays[Mesh.ARRAY_NORMAL] = normals
		arrays[Mesh.ARRAY_COLOR] = colors
		arrays[Mesh.ARRAY_INDEX] = indices
		var mesh = ArrayMesh.new()
		mesh.add_surface_from_arrays(Mesh.PRIMITIVE_TRIANGLES, arrays)
		meshes.append(mesh)
	var materials = {}
	for d in list["draws"]:
		var key = str(d["color"]) + str(d["unlit"]) + d["blend"] + str(d["doubleSided"])
		if not materials.has(key):
			var mat = SpatialMaterial.new()
			var col = d["color"]
			mat.albedo_color = Color(col[0], col[1], col[2], col[3])
			mat.vertex_color_use_as_albedo = true
			mat.flags_unshaded = d["unlit"]
			if d["blend"] != "opaque":
				mat.flags_transparent = true
				if d["blend"] == "additive":
					mat.params_blend_mode = SpatialMaterial.BLEND_MODE_ADD
			if d["doubleSided"]:
				mat.params_cull_mode = SpatialMaterial.CULL_DISABLED
			materials[key] = mat
		var instance = MeshInstance.new()
		instance.mesh = meshes[int(d["mesh"])]
		instance.material_override = materials[key]
		instance.transform = to_transform(d["transform"])
		if not d["castShadows"]:
			instance.cast_shadow = GeometryInstance.SHADOW_CASTING_SETTING_OFF
		add_child(instance)
	var cam = Camera.new()
	cam.transform = to_transform(list["camera"]["transform"])
	cam.fov = list["camera"]["fov"]
	cam.near = list["camera"]["near"]
	cam.far = list["camera"]["far"]
	add_child(cam)
	cam.current = true
	var light = list["light"]
	if light["on"]:
		var sun = DirectionalLight.new()
		var d = light["direction"]
		var dir = Vector3(d[0], d[1], d[2])
		var up = Vector3(0, 1, 0)
		if abs(dir.y) > 0.99:
			up = Vector3(0, 0, 1)
		sun.transform = Transform().looking_at(dir, up)
		var lc = light["color"]
		sun.light_color = Color(lc[0], lc[1], lc[2])
		sun.light_energy = light["energy"]
		sun.shadow_enabled = light["shadows"]
		sun.directional_shadow_mode = DirectionalLight.SHADOW_ORTHOGONAL
		sun.directional_shadow_max_distance = light["shadowDistance"]
		var s = 1.0 - light["shadowStrength"]
		sun.shadow_color = Color(s, s, s)
		add_child(sun)
	var env = Environment.new()
	env.background_mode = Environment.BG_COLOR
	var cl = list["clear"]
	env.background_color = Color(cl[0], cl[1], cl[2], cl[3])
	var am = list["ambient"]
	env.ambient_light_color = Color(am[0], am[1], am[2])
	env.ambient_light_energy = 1.0
	var world_env = WorldEnvironment.new()
	world_env.environment = env
	add_child(world_env)

func _process(_delta):
	var now = OS.get_ticks_usec()
	if first_frame_msec < 0:
		first_frame_msec = OS.get_ticks_msec()
	times.append((now - last_usec) / 1000.0)
	last_usec = now
	if times.size() >= frames_wanted:
		finish()

func finish():
	set_process(false)
	if screenshot != "":
		var image = get_viewport().get_texture().get_data()
		image.flip_y()
		image.save_png(screenshot)
	var sorted = times.duplicate()
	sorted.sort()
	var median = sorted[sorted.size() / 2]
	var p99 = sorted[int((sorted.size() - 1) * 0.99 + 0.5)]
	print("peer frames=%d frame_ms_median=%.2f frame_ms_p99=%.2f slowest_frame_ms=%.2f first_frame_ms=%d" % [times.size(), median, p99, sorted[sorted.size() - 1], first_frame_msec])
	get_tree().quit()
