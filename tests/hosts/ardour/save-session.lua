-- Makes an Ardour session with one stereo track and the plug-in on it, sets its controls as a user does in the
-- generic controls, switches one control's automation to Touch, lets the engine run and saves.
--   ardour7-lua save-session.lua FOLDER NAME PLUGIN_URI TOUCHED_LABEL LABEL=VALUE...
local folder, name, uri, touched = arg[1], arg[2], arg[3], arg[4]

AudioEngine:set_backend ("None (Dummy)", "", "")
local session = create_session (folder, name, 48000)
assert (session, "no session")
local track = session:new_audio_track (2, 2, nil, 1, "Verb", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true):front ()
local processor = ARDOUR.LuaAPI.new_plugin (session, uri, ARDOUR.PluginType.LV2, "")
assert (not processor:isnil (), "no plug-in " .. uri)
track:add_processor_by_index (processor, 0, nil, true)
local insert = processor:to_insert ()
local plugin = insert:plugin (0)

-- The n-th control of the plug-in whose label is this, as the generic controls list them.
local function control (label)
  for n = 0, plugin:parameter_count () - 1 do
    local port, ok = plugin:nth_parameter (n, true)
    if ok and plugin:parameter_label (port) == label then
      return n, port
    end
  end
  error ("no control labelled " .. label)
end

for i = 5, #arg do
  local label, value = string.match (arg[i], "^(.-)=(.*)$")
  assert (ARDOUR.LuaAPI.set_processor_param (processor, (control (label)), tonumber (value)), "cannot set " .. label)
end
ARDOUR.LuaAPI.wait_for_process_callback (20, 5000)

local _, port = control (touched)
local automation = processor:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, port), false)
automation:set_automation_state (ARDOUR.AutoState.Touch)
ARDOUR.LuaAPI.wait_for_process_callback (20, 5000)

session:save_state ("", false, false, false, false, false)
close_session ()
print ("saved")
