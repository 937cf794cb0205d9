-- Reopens a session made by save-session.lua and prints what Ardour's controls of the plug-in read, the named
-- points of one control and the plug-in's presets; then lets the engine run and saves again, so that the plug-in's
-- own state says what it plays.
--   ardour7-lua read-session.lua FOLDER NAME POINTS_LABEL
local folder, name, pointsOf = arg[1], arg[2], arg[3]

AudioEngine:set_backend ("None (Dummy)", "", "")
local session = load_session (folder, name)
assert (session, "cannot open the session")
ARDOUR.LuaAPI.wait_for_process_callback (20, 5000)

local processor = session:route_by_name ("Verb"):nth_plugin (0)
assert (not processor:isnil (), "no plug-in on the track")
local plugin = processor:to_insert ():plugin (0)

for n = 0, plugin:parameter_count () - 1 do
  local port, ok = plugin:nth_parameter (n, true)
  if ok and plugin:parameter_is_control (port) and plugin:parameter_is_input (port) then
    local label = plugin:parameter_label (port)
    local value = ARDOUR.LuaAPI.get_processor_param (processor, n, true)
    print (string.format ("control %s=%.6g", label, value))
    if label == pointsOf then
      local _, descriptor = plugin:get_parameter_descriptor (port, ARDOUR.ParameterDescriptor ())
      local points = {}
      for point, at in pairs (ARDOUR.LuaAPI.desc_scale_points (descriptor[2])) do
        table.insert (points, string.format ("%g=%s", at, point))
      end
      table.sort (points)
      print ("points " .. label .. ": " .. table.concat (points, ", "))
    end
  end
end

local presets, unnamed = 0, 0
for preset in plugin:get_info ():get_presets (false):iter () do
  presets = presets + 1
  if preset.label == "" then unnamed = unnamed + 1 end
end
print (string.format ("presets %d, unnamed %d", presets, unnamed))

session:save_state ("", false, false, false, false, false)
close_session ()
print ("read")
