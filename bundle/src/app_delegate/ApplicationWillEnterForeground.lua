-- The application comes back: the frame loop starts again after this returns.
if demo then demo.foregrounds = demo.foregrounds + 1 end
release_print('demo: back to the foreground after ' .. bt.Director:getInstance():getTotalFrames() .. ' frames')
